// Writing a game replays it from its start position: every move must be legal
// for the side on turn, since its SAN depends on the board it is played on.
#include <cctype>

#include "chess/position.h"
#include "record/pgn.h"
#include "record/pgn_games.h"

namespace {

// Export lines stay within 80 columns.
constexpr size_t MAX_LINE = 79;

// A tag value in quotes: '\' and '"' escaped, control characters (a line
// break would end the tag) as spaces.
std::string quoted(const std::string& value) {
    // The lexer's quoted() undoes these escapes: a"b is written as a\"b and read back as a"b.
    std::string q = "\"";
    for (char c : value) {
        if (c == '\\' || c == '"') q += '\\';
        // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
        // below 0x20, and UTF-8 text would turn into spaces.
        q += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    }
    return q + "\"";
}

// The name is written as it is, so it must be a fixed one or have passed isTagName.
void addTag(std::string& text, const std::string& name, const std::string& value) {
    text += "[" + name + " " + quoted(value) + "]\n";
}

// Appends the tokens separated by spaces, breaking lines before MAX_LINE.
struct Wrapper {
    // While a Wrapper is in use, text should grow through add() alone, or lineLength no longer
    // matches the line.
    std::string& text;
    size_t lineLength = 0;
    void add(const std::string& token) {
        // The 1 is the space before the token: after 75 columns a token of 3 just fits with 79,
        // one of 4 starts a new line. A token is never split, so one longer than a line stands
        // alone on it.
        if (lineLength > 0 && lineLength + 1 + token.size() > MAX_LINE) {
            text += '\n';
            lineLength = 0;
        }
        if (lineLength > 0) {
            text += ' ';
            ++lineLength;
        }
        text += token;
        lineLength += token.size();
    }
};

bool writeMoves(const GameRecord& game, Wrapper& out, std::string& error) {
    ChessPosition p = game.start;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const BoardMove& m = game.moves[i];
        const std::string san = toSan(p, m);
        // onBoard is tested first to keep the index inside the board.
        const bool onTurn = onBoard(m.fromRow, m.fromCol) && p.board[m.fromRow * 8 + m.fromCol].team == p.toMove;
        if (san.empty() || !onTurn) {
            error = "move " + std::to_string(i + 1) + " is not legal for " + teamName(p.toMove);
            return false;
        }
        // White's moves each get a number, Black's only when the game starts with it: "12... e5".
        if (p.toMove == WHITE)
            out.add(std::to_string(p.fullMoveNumber) + ".");
        else if (i == 0)
            out.add(std::to_string(p.fullMoveNumber) + "...");
        out.add(san);
        // clocks may be empty or shorter than moves. The comment is added as one token, so no line
        // break falls inside it.
        if (i < game.clocks.size() && game.clocks[i] != NO_CLOCK) out.add("{[%clk " + clockText(game.clocks[i]) + "]}");
        // Comes after toSan, which needs the position before the move.
        applyMove(p, m);
    }
    return true;
}

}  // namespace

// readMoves ends a game at these same tokens, so a result that is written also closes its game
// when read.
bool isResultToken(const std::string& text) {
    return text == "1-0" || text == "0-1" || text == "1/2-1/2" || text == "*";
}

// Names stand outside the quotes in a tag, where a space or bracket would break it.
bool isTagName(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

bool writePgn(const GameRecord& game, std::string& text, std::string& error) {
    if (!isResultToken(game.result)) {
        error = "result '" + game.result + "' is not 1-0, 0-1, 1/2-1/2 or *";
        return false;
    }
    for (const auto& tag : game.otherTags) {
        if (!isTagName(tag.first)) {
            error = "'" + tag.first + "' is not a tag name";
            return false;
        }
    }
    // Built apart from text, which stays unchanged when a move is refused.
    std::string out;
    addTag(out, "Event", game.event);
    addTag(out, "Site", game.site);
    addTag(out, "Date", game.date);
    addTag(out, "Round", game.round);
    addTag(out, "White", game.white);
    addTag(out, "Black", game.black);
    addTag(out, "Result", game.result);
    // Standard games go without the tag, which the reader takes to mean standard chess.
    if (game.start.rules == RuleSet::Classic) addTag(out, "Variant", PGN_VARIANT);
    const std::string termination =
        !game.termination.empty() ? game.termination : game.result == "*" ? "unterminated" : "normal";
    addTag(out, "Termination", termination);
    if (!samePosition(game.start, startPosition(game.start.rules))) {
        // The two tags go together: the reader refuses SetUp "1" without a FEN.
        addTag(out, "SetUp", "1");
        addTag(out, "FEN", fenOf(game.start));
    }
    for (const auto& tag : game.otherTags) addTag(out, tag.first, tag.second);
    out += '\n';
    Wrapper movetext{out};
    if (!writeMoves(game, movetext, error)) return false;
    // Goes through the wrapper, so that the result also keeps to the line length.
    movetext.add(game.result);
    out += '\n';
    text = out;
    return true;
}

// The date is that of the local time zone. When strftime returns 0 the contents of buf are
// undefined, so the form for an unknown date is returned.
std::string pgnDate(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y.%m.%d", &t) == 0) return "????.??.??";
    return buf;
}
