// Match runner: two levels of the computer player play each other from a set of
// opening positions, each opening once with either side as WHITE, and the
// runner prints wins, draws and losses of the first player with the Elo
// difference and its 95% margin.
//
// The referee applies the server's rules: after each move the side to move
// loses when it has no legal move and is in check or has lost its king, draws
// when it has none otherwise, and, with the draw rules on (as the server by
// default), draws by chess/draws.h. A game still going after the ply limit is
// adjudicated drawn. A player who resigns (a level with a resignDeficit) or
// whose move is not legal loses the game; one that answers no move although it
// has one (the outside engine, whose king rule differs, when only moves next
// to the other king are left) voids it: the game is counted apart and left out
// of the score.
//
// The Elo difference follows from the first player's score fraction p as
// -400 log10(1/p - 1); its margin from the standard error of the mean game
// score (1, 1/2 or 0) times 1.96, turned into Elo the same way.
//
// Usage: match A B [options], A and B being levels (classic, 1 .. 8), in
// classic games fairy-stockfish at a fixed depth or node count (fairy:depth=N,
// fairy:nodes=N), in standard games stockfish (stockfish:depth=N, stockfish:nodes=N,
// stockfish:elo=N at that UCI_Elo with UCI_LimitStrength) or any UCI engine (uci:PATH)
//   --rules R         classic (default) or standard
//   --games N         games to play (default: two per opening)
//   --openings FILE   openings, one line of SAN moves each (default bench/openings.txt)
//   --nodes           levels with a clock search a node budget instead (repeatable)
//   --scale F         multiply each level's clock or node budget by F (quick runs)
//   --no-draw-rules   play without the automatic draws
//   --movetime MS     time per move of the outside engines (default 1000)
//   --clock M+S       play on a game clock instead: each move is charged the
//                     time the runner waits for it, the increment is added
//                     after it, and a side whose time runs out loses on time
//   --max-plies N     adjudicate a draw after N plies (default 200)
//   --seed S          seed of the weak levels' choices (default 1)
//   --verbose         a line per game
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/match_players.h"
#include "chess/draws.h"
#include "chess/position.h"
#include "chess/rules.h"
#include "clock/time_control.h"
#include "record/notation.h"

namespace {

struct Options {
    std::string first, second;
    int games = 0;
    std::string openings = "bench/openings.txt";
    bool nodes = false;
    double scale = 1.0;
    bool drawRules = true;
    int maxPlies = 200;
    uint64_t seed = 1;
    bool verbose = false;
    RuleSet rules = RuleSet::Classic;
    long long moveTimeMs = 1000;
    TimeControl clock;  // untimed unless --clock
};

struct Opening {
    std::string text;
    std::vector<Move> moves;
};

enum class Outcome { WhiteWins, BlackWins, Draw, Void };

struct GameResult {
    Outcome outcome;
    std::string reason;
    int plies;
    std::string finalFen;
    bool onTime = false;       // lost on time
    long long leastLeft[2] = {-1, -1};  // by Team: the least time a side had left after a move, in a timed game
};

// The report goes to the standard output as it was at the start; the classic
// level's lines and the rules' messages go to /dev/null.
FILE* report = stdout;

void silenceStdout() {
    std::fflush(stdout);
    report = fdopen(dup(1), "w");
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    close(devNull);
}

bool readOpenings(const std::string& path, std::vector<Opening>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        Opening o{line, {}};
        ChessPosition pos = startPosition(RuleSet::Classic);
        size_t at = 0;
        while (at < line.size()) {
            const size_t end = line.find(' ', at);
            const std::string san = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? line.size() : end + 1;
            if (san.empty()) continue;
            BoardMove m;
            std::string why;
            if (!fromSan(pos.board, pos.toMove, san, m, why)) {
                error = path + ":" + std::to_string(number) + ": " + why;
                return false;
            }
            const Move move{m.fromRow, m.fromCol, m.toRow, m.toCol};
            applyMove(pos, move);
            o.moves.push_back(move);
        }
        out.push_back(o);
    }
    if (out.empty()) error = path + " holds no openings";
    return !out.empty();
}

bool hasKing(const ChessPosition& pos) {
    for (const ChessPiece& p : pos.board)
        if (p.kind == KING && p.team == pos.toMove) return true;
    return false;
}

// The end of the game for the side to move, as the server judges it, or false while it goes on.
bool gameEnded(const ChessPosition& pos, const DrawTracker& draws, bool drawRules, GameResult& result) {
    const GameState state = gameState(pos);
    if (state != GameState::Playing) {
        const bool mated = state == GameState::Checkmate;
        result.outcome = !mated ? Outcome::Draw : pos.toMove == WHITE ? Outcome::BlackWins : Outcome::WhiteWins;
        result.reason = !hasKing(pos) ? "king taken" : mated ? "checkmate" : "stalemate";
        return true;
    }
    if (!drawRules) return false;
    const DrawRule rule = draws.automaticDraw(pos.board);
    if (rule == DrawRule::None) return false;
    result.outcome = Outcome::Draw;
    result.reason = drawRuleName(rule);
    return true;
}

GameResult playGame(Player& white, Player& black, const Opening& opening, const Options& o, uint64_t seed) {
    ChessPosition pos = startPosition(o.rules);
    std::vector<Move> played;
    DrawTracker draws;
    draws.reset(pos);
    SearchContext context;
    context.drawRules = o.drawRules;
    auto apply = [&](const Move& m) {
        const bool irreversible = isCaptureOrPawnMove(pos.board, m.fromRow, m.fromCol, m.toRow, m.toCol);
        recordMove(context, pos, irreversible);
        applyMove(pos, m);
        draws.recordMove(pos, irreversible);
        played.push_back(m);
    };
    for (const Move& m : opening.moves) apply(m);
    GameResult result{Outcome::Draw, "ply limit", 0, ""};
    uci::GoClock clock;
    clock.moveTimeMs = o.moveTimeMs;
    if (o.clock.timed())
        for (Team side : {WHITE, BLACK}) {
            clock.timeMs[side] = o.clock.base;
            clock.incrementMs[side] = o.clock.increment;
        }
    for (int ply = int(played.size());; ++ply) {
        result.plies = ply;
        result.finalFen = fenOf(pos);
        if (gameEnded(pos, draws, o.drawRules, result)) return result;
        if (ply >= o.maxPlies) return result;
        Player& mover = pos.toMove == WHITE ? white : black;
        context.seed = seed * 1000003 + uint64_t(ply);
        Move m;
        const auto asked = std::chrono::steady_clock::now();
        if (!mover.move(pos, played, context, clock, m))
            return GameResult{Outcome::Void, mover.name + " saw no move", ply, fenOf(pos)};
        if (o.clock.timed()) {
            long long& left = clock.timeMs[pos.toMove];
            left -= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
            long long& least = result.leastLeft[pos.toMove];
            least = least < 0 ? std::max(0LL, left) : std::min(least, std::max(0LL, left));
            if (left <= 0) {
                result.outcome = pos.toMove == WHITE ? Outcome::BlackWins : Outcome::WhiteWins;
                result.reason = mover.name + " lost on time";
                result.onTime = true;
                return result;
            }
            left += o.clock.increment;
        }
        if (mover.resigned()) {
            result.outcome = pos.toMove == WHITE ? Outcome::BlackWins : Outcome::WhiteWins;
            result.reason = mover.name + " resigned";
            return result;
        }
        if (!isLegal(pos, m)) {
            result.outcome = pos.toMove == WHITE ? Outcome::BlackWins : Outcome::WhiteWins;
            result.reason = mover.name + " played no legal move";
            return result;
        }
        apply(m);
    }
}

struct Tally {
    int wins = 0, draws = 0, losses = 0, voids = 0;
    int timeLosses[2] = {0, 0};          // of the first and the second player
    long long leastLeft[2] = {-1, -1};   // the least time either had left after a move
    int games() const { return wins + draws + losses; }
};

double elo(double p) { return -400.0 * std::log10(1.0 / p - 1.0); }

std::string eloText(double p) {
    if (p <= 0) return "-inf";
    if (p >= 1) return "+inf";
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f", elo(p));
    return text;
}

void printSummary(const Tally& t, const Player& a, const Player& b) {
    const int n = t.games();
    if (n == 0) {
        std::fprintf(report, "%s vs %s: no scored games, %d void\n", a.name.c_str(), b.name.c_str(), t.voids);
        return;
    }
    const double p = (t.wins + 0.5 * t.draws) / n;
    const double variance =
        (t.wins * (1 - p) * (1 - p) + t.draws * (0.5 - p) * (0.5 - p) + t.losses * p * p) / n;
    const double margin = 1.96 * std::sqrt(variance / n);
    std::fprintf(report, "%s vs %s: %d games, +%d =%d -%d, score %.1f%%, Elo %s (95%%: %s to %s)", a.name.c_str(),
                 b.name.c_str(), n, t.wins, t.draws, t.losses, 100 * p, eloText(p).c_str(),
                 eloText(p - margin).c_str(), eloText(p + margin).c_str());
    std::fprintf(report, t.voids ? ", %d void\n" : "\n", t.voids);
    if (t.leastLeft[0] >= 0 || t.leastLeft[1] >= 0)
        std::fprintf(report, "  on the clock: %s lost %d on time (least left %lld ms), %s lost %d (least left %lld ms)\n",
                     a.name.c_str(), t.timeLosses[0], t.leastLeft[0], b.name.c_str(), t.timeLosses[1], t.leastLeft[1]);
    for (const Player* pl : {&a, &b})
        std::fprintf(report, "  %s: %s\n", pl->name.c_str(), pl->statistics().c_str());
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        if (a == "--games" && (v = value())) o.games = std::atoi(v);
        else if (a == "--openings" && (v = value())) o.openings = v;
        else if (a == "--scale" && (v = value())) o.scale = std::atof(v);
        else if (a == "--max-plies" && (v = value())) o.maxPlies = std::atoi(v);
        else if (a == "--seed" && (v = value())) o.seed = std::strtoull(v, nullptr, 10);
        else if (a == "--movetime" && (v = value())) o.moveTimeMs = std::atoll(v);
        else if (a == "--clock" && (v = value())) {
            if (!parseTimeControl(v, o.clock, error)) return false;
        }
        else if (a == "--nodes") o.nodes = true;
        else if (a == "--no-draw-rules") o.drawRules = false;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--rules" && (v = value())) {
            if (!parseRuleSet(v, o.rules, error)) return false;
        }
        else if (!a.empty() && a[0] != '-') names.push_back(a);
        else if (error.empty()) error = "unknown option " + a;
        if (!error.empty()) return false;
    }
    if (names.size() != 2) {
        error = "two players are needed";
        return false;
    }
    o.first = names[0];
    o.second = names[1];
    return true;
}

const char* outcomeText(Outcome o) {
    switch (o) {
        case Outcome::WhiteWins: return "1-0";
        case Outcome::BlackWins: return "0-1";
        case Outcome::Draw: return "1/2";
        case Outcome::Void: return "void";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    std::vector<Opening> openings;
    if (!parseOptions(argc, argv, o, error) || !readOpenings(o.openings, openings, error)) {
        std::fprintf(stderr, "match: %s\nusage: match A B [--rules classic|standard] [--games N] [--openings FILE] [--nodes] [--scale F] "
                             "[--no-draw-rules] [--movetime MS] [--clock M+S] [--max-plies N] [--seed S] [--verbose]\n",
                     error.c_str());
        return 2;
    }
    PlayerOptions po{o.nodes, o.scale, o.drawRules, o.rules};
    std::unique_ptr<Player> a = makePlayer(o.first, po, error), b = a ? makePlayer(o.second, po, error) : nullptr;
    if (!a || !b) {
        std::fprintf(stderr, "match: %s\n", error.c_str());
        return 2;
    }
    silenceStdout();
    const int games = o.games > 0 ? o.games : 2 * int(openings.size());
    Tally tally;
    for (int g = 0; g < games; ++g) {
        const Opening& opening = openings[size_t(g / 2) % openings.size()];
        const bool aWhite = g % 2 == 0;
        const GameResult r = playGame(aWhite ? *a : *b, aWhite ? *b : *a, opening, o, o.seed + uint64_t(g));
        const bool aWon = r.outcome == (aWhite ? Outcome::WhiteWins : Outcome::BlackWins);
        for (int side = 0; side < 2; ++side) {
            // side 0 is the first player's: white in the even games
            const long long least = r.leastLeft[(side == 0) == aWhite ? WHITE : BLACK];
            long long& sofar = tally.leastLeft[side];
            if (least >= 0) sofar = sofar < 0 ? least : std::min(sofar, least);
        }
        if (r.onTime) ++tally.timeLosses[aWon ? 1 : 0];
        if (r.outcome == Outcome::Void) ++tally.voids;
        else if (r.outcome == Outcome::Draw) ++tally.draws;
        else if (aWon) ++tally.wins;
        else ++tally.losses;
        if (o.verbose)
            std::fprintf(report, "game %d: %s (white) vs %s: %s, %s after %d plies [%s] ends %s\n", g + 1,
                         (aWhite ? a : b)->name.c_str(), (aWhite ? b : a)->name.c_str(), outcomeText(r.outcome),
                         r.reason.c_str(), r.plies, opening.text.c_str(), r.finalFen.c_str());
        std::fflush(report);
    }
    printSummary(tally, *a, *b);
    return 0;
}
