// One method per command; each reads its words and refuses anything it does
// not understand before it changes a thing.
#include "uci/session.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>

#include "chess3d_version.h"
#include "clock/move_budget.h"
#include "uci/perft.h"

namespace uci {
namespace {

// Deeper perft counts take minutes to hours and cannot be stopped.
constexpr int MAX_PERFT_DEPTH = 10;
// The highest depth readGo accepts; levelFor then caps it again at the level's own maxDepth.
constexpr int MAX_DEPTH = 64;
// Parsed by the constructor and also announced as the default of both Level and Skill Level, so it
// has to be a name parseLevel knows and a number from 1 to MAX_SKILL.
constexpr const char* DEFAULT_LEVEL_NAME = "8";
// Skill Level runs over the numbered levels; Hash is accepted up to this many megabytes.
constexpr int MAX_SKILL = 8;
constexpr int MAX_HASH_MB = 1024;

// Runs of white space count as one separator, so no word is empty, a blank line gives no words,
// and a trailing carriage return is dropped.
std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A whole number from 0 to max; false for anything else.
bool readNumber(const std::string& text, long long max, long long& value) {
    // Eighteen digits stay below 10^18, which fits in a long long, so the sum below cannot
    // overflow before it is compared with max. Leading zeros count towards the eighteen.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // value has been overwritten even when the answer is false ("12x" leaves 12), so callers drop
    // it on failure.
    return value <= max;
}

// The words from index `from` up to (not including) the first of `ends`, joined by spaces.
std::string joinUntil(const std::vector<std::string>& words, size_t from, const std::vector<std::string>& ends) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i) {
        // Whole words are compared, so an end word inside a longer word does not stop the join.
        if (std::find(ends.begin(), ends.end(), words[i]) != ends.end()) break;
        text += (text.empty() ? "" : " ") + words[i];
    }
    return text;
}

// Search limits of `go`, and what the clock gives this move.
struct GoLimits {
    // Zero means "not given" for depth, moveTime and nodes. perft starts at -1 instead, so that an
    // explicit "perft 0" can be told apart and refused.
    long long depth = 0, moveTime = 0, nodes = 0, perft = -1;
    // Indexed by Team. A clock of -1 was not given, while 0 is a real clock with nothing left, and
    // levelFor treats the two differently.
    long long time[2] = {-1, -1}, increment[2] = {0, 0}, movesToGo = 0;
    bool infinite = false;
};

// Ties a word of `go` to the field it fills and its largest value. A new numeric parameter that
// belongs to neither colour needs just a field and a row in the table.
struct GoKeyword {
    const char* word;
    long long GoLimits::*field;
    long long max;
};

// One year, 31,536,000,000 ms. That is too big for 32 bits, so the first factor is a long long to
// make the whole product one.
constexpr long long MAX_MS = 1000LL * 3600 * 24 * 365;
constexpr GoKeyword goKeywords[] = {
    {"depth", &GoLimits::depth, MAX_DEPTH},     {"movetime", &GoLimits::moveTime, MAX_MS},
    {"nodes", &GoLimits::nodes, 1LL << 50},     {"perft", &GoLimits::perft, MAX_PERFT_DEPTH},
    {"movestogo", &GoLimits::movesToGo, 1000},
};

// Reads the words after "go"; "" when they are good, else what is wrong.
std::string readGo(const std::vector<std::string>& words, GoLimits& limits) {
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "infinite") {
            limits.infinite = true;
            continue;
        }
        if (w == "searchmoves" || w == "ponder") return "go " + w + " is not supported";
        long long* target = nullptr;
        long long max = 0;
        for (const GoKeyword& k : goKeywords)
            if (w == k.word) target = &(limits.*k.field), max = k.max;
        // The first letter picks the colour: "wtime" fills the WHITE clock, "btime" the BLACK one.
        if (w == "wtime" || w == "btime") target = &limits.time[w[0] == 'w' ? WHITE : BLACK], max = MAX_MS;
        if (w == "winc" || w == "binc") target = &limits.increment[w[0] == 'w' ? WHITE : BLACK], max = MAX_MS;
        if (!target) return "unknown go parameter \"" + w + "\"";
        if (i + 1 >= words.size()) return "go " + w + " needs a number";
        // Some interfaces send negative clocks when time ran out: treat them as none left.
        std::string number = words[++i];
        // Clocks alone are forgiven: "wtime -35" reads as 0, but "winc -35" is refused. A lone "-"
        // is left as it is and fails as a number.
        if ((w == "wtime" || w == "btime") && number.size() > 1 && number[0] == '-') number = "0";
        if (!readNumber(number, max, *target))
            return "go " + w + " needs a whole number from 0 to " + std::to_string(max) + ", not \"" + words[i] + "\"";
    }
    if (limits.perft == 0) return "go perft needs a depth from 1 to " + std::to_string(MAX_PERFT_DEPTH);
    return "";
}

// The level with the limits of `go` in place of its own clock; a weak level
// keeps its depth, so that it stays as weak under any clock.
LevelSettings levelFor(const LevelSettings& base, const GoLimits& go, Team toMove) {
    // A classic level comes back untouched, whatever limits were given.
    LevelSettings level = base;
    if (level.classic) return level;
    // The clock of the side to move is the one that counts: "go wtime 60000" with Black to move
    // sets no limit, and the level keeps its own. Zero depth, movetime or nodes also count as not
    // given.
    const bool explicitLimit = go.depth || go.moveTime || go.nodes || go.infinite || go.time[toMove] >= 0;
    if (!explicitLimit) return level;
    // With a level of maxDepth 4, "go depth 10" searches to 4 and "go depth 3" to 3.
    if (go.depth) level.maxDepth = std::min(int(go.depth), base.maxDepth);
    // Once there is an explicit limit, the level's own nodes and time are replaced even by zeros,
    // so "go depth 5" runs without the level's usual budgets.
    level.nodes = go.nodes;
    level.moveTimeMs = int(go.moveTime);
    // An explicit movetime wins over the clock.
    if (go.time[toMove] >= 0 && !go.moveTime)
        level.moveTimeMs = int(moveBudget(MoveClock{go.time[toMove], go.increment[toMove], int(go.movesToGo)}));
    // Comes last so that it overrides any time or node limit on the same line; the depth cap
    // stays.
    if (go.infinite) {
        level.moveTimeMs = 0;
        level.nodes = 0;
    }
    return level;
}

// Scores within 512 of MATE count plies to mate, and UCI wants moves. 29997 is mate in 3 plies, (3
// + 1) / 2 = "mate 2"; -29998 is being mated in 2 plies, 2 / 2 = "mate -1". Scores between the
// bounds are printed as centipawns.
std::string scoreText(int score) {
    constexpr int MATE = 30000, MATE_BOUND = MATE - 512;
    if (score >= MATE_BOUND) return "mate " + std::to_string((MATE - score + 1) / 2);
    if (score <= -MATE_BOUND) return "mate -" + std::to_string((MATE + score) / 2);
    return "cp " + std::to_string(score);
}

}  // namespace

// UCI_Elo starts at the default level's own rating. chooseLevel comes last because it reads both
// skill_ and elo_.
Session::Session(Writer write) : write_(std::move(write)), position_(startPosition(RuleSet::Standard)) {
    std::string error;
    parseLevel(DEFAULT_LEVEL_NAME, skill_, error);
    elo_ = levelRating(skill_);
    chooseLevel();
}

// Both bounds come from the ends of levelRatings, so that table has to stay sorted by rising
// rating.
int Session::lowestElo() { return levelRatings[0].rating; }
int Session::highestElo() { return levelRatings[std::size(levelRatings) - 1].rating; }

// skill_ and elo_ are both kept, so switching UCI_LimitStrength off brings back the level chosen
// before. Setting Level while it is on shows no effect until then. Call this after changing any of
// the three fields it reads.
void Session::chooseLevel() { level_ = limitStrength_ ? levelNearestRating(elo_) : skill_; }

// The worker uses this object, and destroying a std::thread that is still joinable ends the
// program, so the search is stopped and joined first.
Session::~Session() { stopSearch(); }

// The command thread and the search thread both write, and the lock keeps their lines whole. The
// writer runs under the lock, so it must not call back into say or sayError.
void Session::say(const std::string& line) {
    const std::lock_guard<std::mutex> lock(writeMutex_);
    write_(line);
}

void Session::sayError(const std::string& what) { say("info string " + what); }

bool Session::handle(const std::string& line) {
    const Words words = split(line);
    if (words.empty()) return true;
    const std::string& command = words[0];
    if (command == "quit") {
        // Joins the worker, so a running search has written its bestmove before the caller is told
        // to end.
        stopSearch();
        return false;
    }
    if (command == "stop") {
        // Harmless with no search running: the flag stays set, and the next go clears it.
        stopSearch();
    } else if (command == "isready") {
        say("readyok");
    } else if (command == "uci") {
        uci();
    } else if (command == "ucinewgame") {
        finishSearch();
        // The variant and the level options outlive a new game; the board and the history do not.
        position_ = startPosition(rules_);
        history_ = SearchContext{};
    } else if (command == "setoption") {
        setOption(words);
    } else if (command == "position") {
        position(words);
    } else if (command == "go") {
        go(words);
    } else if (command == "d") {
        display();
    } else if (command != "debug" && command != "ponderhit" && command != "register") {
        // debug, ponderhit and register are accepted without an answer.
        sayError("unknown command \"" + command + "\"; the commands are uci, isready, ucinewgame, setoption, "
                 "position, go, stop, d, quit");
    }
    return true;
}

void Session::uci() {
    say(std::string("id name chess-engine ") + CHESS_VERSION);
    say("id author the chess3d developers");
    say("option name UCI_Variant type combo default chess var chess var classic");
    std::string levels = "option name Level type combo default " + std::string(DEFAULT_LEVEL_NAME);
    // The :: is needed because the local string levels hides the table of the same name.
    for (const LevelSettings& l : ::levels) levels += std::string(" var ") + l.name;
    say(levels);
    say("option name Skill Level type spin default " + std::string(DEFAULT_LEVEL_NAME) + " min 1 max " +
        std::to_string(MAX_SKILL));
    say("option name UCI_LimitStrength type check default false");
    say("option name UCI_Elo type spin default " + std::to_string(elo_) + " min " + std::to_string(lowestElo()) +
        " max " + std::to_string(highestElo()));
    say("option name Hash type spin default 16 min 1 max " + std::to_string(MAX_HASH_MB));
    say("option name Threads type spin default 1 min 1 max 1");
    say("uciok");
}

void Session::setOption(const Words& words) {
    // setoption name NAME value VALUE; a name may hold spaces ("Skill Level").
    const auto valueAt = std::find(words.begin(), words.end(), "value");
    // The name needs at least one word and the value exactly one. "setoption name Skill Level
    // value 5" has six words with "value" at index 4, and 4 + 2 is the end.
    if (words.size() < 5 || words[1] != "name" || valueAt == words.begin() + 2 || valueAt + 2 != words.end()) {
        sayError("setoption needs \"setoption name NAME value VALUE\"");
        return;
    }
    const std::string name = joinUntil(words, 2, {"value"});
    const std::string& value = words.back();
    std::string error;
    if (name == "UCI_Variant") {
        if (value != "chess" && value != "classic") {
            sayError("UCI_Variant is chess or classic, not \"" + value + "\"");
            return;
        }
        // Setting the variant restarts the game even when the value is the one already in use,
        // since a position belongs to one rule set.
        finishSearch();
        rules_ = value == "chess" ? RuleSet::Standard : RuleSet::Classic;
        position_ = startPosition(rules_);
        history_ = SearchContext{};
    } else if (name == "Level") {
        LevelSettings level;
        // Parsed into a local, so a bad name leaves skill_ alone and does not wait for the search.
        if (!parseLevel(value, level, error)) {
            sayError(error);
            return;
        }
        finishSearch();
        skill_ = level;
        chooseLevel();
    } else if (name == "Skill Level") {
        // The game's levels 1 to 8 under the name interfaces look for.
        LevelSettings level;
        long long number = 0;
        if (!readNumber(value, MAX_SKILL, number) || number < 1 || !parseLevel(value, level, error)) {
            sayError("Skill Level is a whole number from 1 to " + std::to_string(MAX_SKILL) + ", not \"" + value + "\"");
            return;
        }
        finishSearch();
        skill_ = level;
        chooseLevel();
    } else if (name == "UCI_LimitStrength") {
        if (value != "true" && value != "false") {
            sayError("UCI_LimitStrength is true or false, not \"" + value + "\"");
            return;
        }
        finishSearch();
        limitStrength_ = value == "true";
        chooseLevel();
    } else if (name == "UCI_Elo") {
        long long elo = 0;
        // readNumber checks the upper bound, the second test the lower one.
        if (!readNumber(value, highestElo(), elo) || elo < lowestElo()) {
            sayError("UCI_Elo is a whole number from " + std::to_string(lowestElo()) + " to " +
                     std::to_string(highestElo()) + ", not \"" + value + "\"");
            return;
        }
        finishSearch();
        elo_ = int(elo);
        chooseLevel();
    } else if (name == "Hash") {
        // The search's table has a fixed size; the option is there because interfaces set it.
        long long megabytes = 0;
        if (!readNumber(value, MAX_HASH_MB, megabytes) || megabytes < 1)
            sayError("Hash is a whole number from 1 to " + std::to_string(MAX_HASH_MB) + ", not \"" + value + "\"");
    } else if (name == "Threads") {
        if (value != "1") sayError("Threads is 1: the search runs on one thread, not \"" + value + "\"");
    } else {
        sayError("unknown option \"" + name +
                 "\"; the options are UCI_Variant, Level, Skill Level, UCI_LimitStrength, UCI_Elo, Hash and Threads");
    }
}

// Everything is built in the locals p and history and stored at the end, so an illegal move late
// in the list leaves the old game intact.
void Session::position(const Words& words) {
    ChessPosition p;
    size_t next = 2;
    if (words.size() >= 2 && words[1] == "startpos") {
        p = startPosition(rules_);
    } else if (words.size() >= 2 && words[1] == "fen") {
        const std::string fen = joinUntil(words, 2, {"moves"});
        std::string error;
        if (!parseFen(fen, rules_, p, error)) {
            sayError(error);
            return;
        }
        // Finds where "moves" may stand. joinUntil put one space between words, so a FEN of six
        // fields has 5 spaces and next is 2 + 5 + 1 = 8.
        next = 2 + size_t(std::count(fen.begin(), fen.end(), ' ')) + (fen.empty() ? 0 : 1);
    } else {
        sayError("position needs startpos or fen FEN, then optionally moves ...");
        return;
    }
    if (next < words.size() && words[next] != "moves") {
        sayError("position: expected \"moves\", not \"" + words[next] + "\"");
        return;
    }
    SearchContext history;
    // Carries on from the FEN's half-move clock, so that moves made before the given position
    // still count.
    history.pliesSinceCaptureOrPawnMove = p.halfMoveClock;
    for (size_t i = next + 1; i < words.size(); ++i) {
        Move m;
        // Legality is judged on p with the earlier moves already played. In the message below, i -
        // next numbers the moves from 1.
        if (!parseUciMove(words[i], m) || !isLegal(p, m)) {
            sayError("position: move " + std::to_string(i - next) + " \"" + words[i] + "\" is not legal in " +
                     fenOf(p));
            return;
        }
        // The kind, the moving piece and the recorded position all have to be taken before
        // applyMove changes the board. Pawn moves, and kinds other than plain and castling,
        // restart the history.
        const MoveKind kind = moveKind(p, m);
        const bool resets = kind != MoveKind::Plain && kind != MoveKind::Castling;
        recordMove(history, p, resets || p.board[fromSquare(m)].kind == PAWN);
        applyMove(p, m);
    }
    finishSearch();
    position_ = p;
    history_ = std::move(history);
}

void Session::go(const Words& words) {
    GoLimits limits;
    const std::string problem = readGo(words, limits);
    if (!problem.empty()) {
        sayError(problem);
        return;
    }
    finishSearch();
    // Counts on the command thread, so no further command is read until it is done. Other limits
    // on the line are ignored, and no bestmove follows.
    if (limits.perft > 0) {
        perftDivide(position_, int(limits.perft), [this](const std::string& line) { say(line); });
        return;
    }
    const LevelSettings level = levelFor(level_, limits, position_.toMove);
    // The worker gets its own copies, so position_ and history_ can be read here while it thinks.
    // The stop flag is the one thing shared, through a pointer into this session.
    const ChessPosition position = position_;
    SearchContext context = history_;
    context.stop = &stop_;
    // An earlier stop may have left the flag set. It is cleared after the old search was joined
    // and before the new one starts, or the new search would end at once.
    stop_ = false;
    infinite_ = limits.infinite;
    // Assigning to a joinable std::thread ends the program; finishSearch above has made sure that
    // it is not.
    searcher_ = std::thread([this, position, context, level] {
        Move best;
        SearchReport report;
        // No move to play means mate or stalemate, which inCheck tells apart; 0000 is UCI's null
        // move.
        if (!chooseMove(position, level, context, best, &report)) {
            say("info depth 0 score " + std::string(inCheck(position) ? "mate 0" : "cp 0"));
            say("bestmove 0000");
            return;
        }
        // Cut to whole milliseconds: 5000 nodes in 0.25 s give 5000 * 1000 / 250 = 20000 nps.
        // Below 1 ms the node count itself is printed, which avoids dividing by zero.
        const long long ms = (long long)(report.seconds * 1000);
        say("info depth " + std::to_string(report.depth) + " score " + scoreText(report.score) + " nodes " +
            std::to_string(report.nodes) + " nps " +
            std::to_string(ms > 0 ? report.nodes * 1000 / ms : report.nodes) + " time " + std::to_string(ms) +
            " pv " + uciMoveText(best));
        say("bestmove " + uciMoveText(best));
    });
}

void Session::display() {
    say("");
    say(" +---+---+---+---+---+---+---+---+");
    // Indexed by the piece's kind, so the order of the letters has to follow that enum.
    static const char letters[] = " RNBKQP";
    for (int row = 0; row < 8; ++row) {
        std::string line = " |";
        for (int col = 0; col < 8; ++col) {
            const ChessPiece& p = position_.board[row * 8 + col];
            char c = isPiece(p) ? letters[p.kind] : ' ';
            if (isPiece(p) && p.team == BLACK) c = char(c - 'A' + 'a');
            line += std::string(" ") + c + " |";
        }
        // Row 0 is the eighth rank, so '8' - row labels the rows from 8 down to 1.
        say(line + " " + char('8' - row));
        say(" +---+---+---+---+---+---+---+---+");
    }
    say("   a   b   c   d   e   f   g   h");
    say("");
    say("Fen: " + fenOf(position_));
    say(std::string("Rules: ") + ruleSetName(position_.rules));
    // Shows the level that plays, which under UCI_LimitStrength may differ from the one set by
    // Level.
    say("Level: " + levelLabel(level_));
}

// The flag has to be set before the join. On return the worker has ended and written its last
// line.
void Session::stopSearch() {
    stop_ = true;
    waitForSearch();
}

// An ordinary search is left to reach its own limit, but an infinite one has no time or node
// limit, so waiting without the flag could block for very long.
void Session::finishSearch() {
    if (infinite_) stop_ = true;
    waitForSearch();
}

void Session::waitForSearch() {
    // Not joinable means never started or already joined, so repeated calls do nothing. The worker
    // itself must not call this.
    if (searcher_.joinable()) searcher_.join();
}

}  // namespace uci
