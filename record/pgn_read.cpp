// Reading is three steps: the lexer (record/pgn_lexer.h) turns the text into
// tokens, the game reader (record/pgn_games.h) groups them into games of tags
// and moves, and this file plays the chosen game's moves on the board, so that
// each move is read as SAN on the position it was played in and refused there
// when the rules forbid it.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "chess/position.h"
#include "record/pgn.h"
#include "record/pgn_games.h"

namespace {

// Far beyond any collection of games a player opens (a game is a few
// kilobytes); keeps a wrong file from filling memory.
constexpr off_t MAX_FILE_SIZE = 64 << 20;

class GamePlayer {
public:
    GamePlayer(const PgnGameText& text, const std::string& source, std::string& error)
        : text(text), source(source), error(error) {}

    bool play(GameRecord& out) {
        GameRecord game;
        if (!readTags(game) || !readMoves(game) || !readResult(game)) return false;
        out = game;
        return true;
    }

private:
    bool fail(int line, const std::string& message) {
        error = source + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    bool readTags(GameRecord& game) {
        RuleSet rules;
        if (!readVariant(rules)) return false;
        game.start = startPosition(rules);
        const PgnTag* setUp = nullptr;
        bool haveFen = false;
        for (const PgnTag& tag : text.tags) {
            if (tag.name == "FEN") {
                std::string why;
                if (!parseFen(tag.value, rules, game.start, why)) return fail(tag.line, why);
                haveFen = true;
            } else if (tag.name == "SetUp") {
                if (tag.value == "1") setUp = &tag;
            } else if (tag.name == "Result") {
                resultTag = &tag;
            } else if (tag.name != "Variant") {
                setTag(game, tag.name, tag.value);
            }
        }
        if (setUp && !haveFen) return fail(setUp->line, "SetUp \"1\" without a FEN tag");
        return true;
    }

    // A game without a Variant tag is standard chess, as in every other
    // program's files; this game's own tag names the classic rules.
    bool readVariant(RuleSet& rules) {
        rules = RuleSet::Standard;
        for (const PgnTag& tag : text.tags) {
            if (tag.name != "Variant") continue;
            if (tag.value == PGN_VARIANT)
                rules = RuleSet::Classic;
            else if (!isStandardVariant(tag.value))
                return fail(tag.line, "variant \"" + tag.value + "\" is not played here: only standard chess and \"" +
                                          PGN_VARIANT + "\"");
        }
        return true;
    }

    static bool isStandardVariant(const std::string& name) {
        std::string lower;
        for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
        return lower == "standard" || lower == "chess" || lower.empty();
    }

    static void setTag(GameRecord& game, const std::string& name, const std::string& value) {
        std::string* const known[] = {&game.event, &game.site,   &game.date,        &game.round,
                                      &game.white, &game.black, &game.termination};
        const char* const names[] = {"Event", "Site", "Date", "Round", "White", "Black", "Termination"};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
            if (name == names[i]) {
                *known[i] = value;
                return;
            }
        }
        game.otherTags.emplace_back(name, value);
    }

    bool readMoves(GameRecord& game) {
        ChessPosition p = game.start;
        bool anyClock = false;
        for (const PgnMoveText& written : text.moves) {
            BoardMove m;
            std::string why;
            if (!fromSan(p, written.san, m, why)) return fail(written.line, why + " " + where(p));
            applyMove(p, m);
            game.moves.push_back(m);
            game.clocks.push_back(written.clockMs);
            anyClock = anyClock || written.clockMs != NO_CLOCK;
        }
        if (!anyClock) game.clocks.clear();
        return true;
    }

    // "(move 12)", and the game's number when it is not the file's first.
    std::string where(const ChessPosition& p) const {
        const std::string game = text.number > 1 ? "game " + std::to_string(text.number) + ", " : "";
        return "(" + game + "move " + std::to_string(p.fullMoveNumber) + ")";
    }

    // The result is the movetext's token; a Result tag that names another one
    // is refused. A game whose moves end without one takes the tag's.
    bool readResult(GameRecord& game) {
        const bool tagIsResult = resultTag && isResultToken(resultTag->value);
        if (!text.result.empty() && tagIsResult && text.result != resultTag->value)
            return fail(text.endLine, "result " + text.result + " differs from the Result tag \"" + resultTag->value +
                                          "\" on line " + std::to_string(resultTag->line));
        game.result = !text.result.empty() ? text.result : tagIsResult ? resultTag->value : "*";
        return true;
    }

    const PgnGameText& text;
    const std::string& source;
    std::string& error;
    const PgnTag* resultTag = nullptr;
};

}  // namespace

bool playPgnGame(const PgnGameText& text, const std::string& source, GameRecord& game, std::string& error) {
    return GamePlayer(text, source, error).play(game);
}

bool readPgn(const std::string& text, const std::string& source, GameRecord& game, std::string& error, int number) {
    if (number < 1) {
        error = source + ": there is no game " + std::to_string(number) + ": games count from 1";
        return false;
    }
    PgnGames games(text, source);
    PgnGameText wanted;
    int count = 0;
    while (count < number && games.next(wanted, error)) ++count;
    if (!error.empty()) return false;
    if (count == 0) {
        error = source + ": no game in the text";
        return false;
    }
    if (count < number) {
        error = source + ": there is no game " + std::to_string(number) + ": the file holds " +
                std::to_string(count) + (count == 1 ? " game" : " games");
        return false;
    }
    return playPgnGame(wanted, source, game, error);
}

bool readPgnFile(const std::string& path, GameRecord& game, std::string& error, int number) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a file";
        return false;
    }
    if (st.st_size > MAX_FILE_SIZE) {
        error = path + ": too large to read (" + std::to_string(st.st_size) + " bytes)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot read";
        return false;
    }
    return readPgn(text.str(), path, game, error, number);
}
