// Players of the match runner. Besides the levels, "fairy:depth=N" or
// "fairy:nodes=N" is the Debian package fairy-stockfish over UCI, as a
// yardstick that no one here wrote, under the closest variant it can be told:
//
//   castling = false, promotionPieceTypes = - with mandatoryPawnPromotion =
//   false (a pawn on its last row stays and has no move), and the king as a
//   piece whose loss loses (king = -, commoner = k, extinctionPieceTypes = k),
//   so that kings may stand side by side and take each other as here.
//
// What it cannot be told: en passant comes with the double step in its
// version 11.1, and a lost king is its only end, so it may consider leaving its
// king to a piece (here not a legal move) and judges a position without a safe
// move as lost where these rules call it stalemate. Each question therefore
// gives it the position after the last capture or pawn move, with the moves
// since: no en passant can be taken at its root, and it sees every repetition.
// Its answers are checked by the referee like any other player's.
//
// "stockfish:depth=N" or "stockfish:nodes=N" is Debian's stockfish, for
// standard games only: it is told the whole game as "position startpos moves".
#include "bench/match_players.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chess/draws.h"
#include "chess/rules.h"
#include "clock/move_budget.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

LevelSettings scaled(const LevelSettings& level, double scale) {
    LevelSettings l = level;
    if (l.moveTimeMs > 0) l.moveTimeMs = std::max(1, int(std::lround(l.moveTimeMs * scale)));
    if (l.nodes > 0) l.nodes = std::max(1LL, std::llround(double(l.nodes) * scale));
    return l;
}

class LevelPlayer : public Player {
public:
    LevelPlayer(const std::string& name, const LevelSettings& level) : Player(name), level_(level) {}

    bool move(const ChessPosition& pos, const std::vector<Move>&, const SearchContext& context,
              const uci::GoClock& clock, Move& out) override {
        SearchReport report;
        const auto start = std::chrono::steady_clock::now();
        // On a game clock a level thinks no longer than the clock allows, as in the game's window.
        LevelSettings level = level_;
        if (clock.timeMs[pos.toMove] >= 0 && level.moveTimeMs > 0)
            level.moveTimeMs = int(std::min<Millis>(
                level.moveTimeMs, moveBudget(MoveClock{clock.timeMs[pos.toMove], clock.incrementMs[pos.toMove], 0})));
        if (!chooseMove(pos, level, context, out, &report)) return false;
        count(secondsSince(start), report.depth, report.nodes);
        resigned_ = resigns(pos.board, pos.toMove, level_, report);
        return true;
    }

    bool resigned() const override { return resigned_; }

private:
    LevelSettings level_;
    bool resigned_ = false;
};

constexpr const char* FAIRY_PROGRAM = "/usr/games/fairy-stockfish";
constexpr const char* STOCKFISH_PROGRAM = "/usr/games/stockfish";
constexpr const char* FAIRY_VARIANT = "norules";

std::string fairyVariant(bool drawRules) {
    std::string text = std::string("[") + FAIRY_VARIANT +
                       ":chess]\n"
                       "king = -\n"
                       "commoner = k\n"
                       "castling = false\n"
                       "promotionPieceTypes = -\n"
                       "mandatoryPawnPromotion = false\n"
                       "extinctionValue = loss\n"
                       "extinctionPieceTypes = k\n"
                       "stalemateValue = draw\n";
    if (!drawRules) text += "nMoveRule = 0\nnFoldRule = 0\n";
    return text;
}

// An engine process spoken to over a pair of pipes.
class UciPlayer : public Player {
public:
    // program: FAIRY_PROGRAM (classic games) or STOCKFISH_PROGRAM (standard games).
    UciPlayer(const std::string& name, const char* program, std::string limit)
        : Player(name), program_(program), limit_(std::move(limit)) {}

    ~UciPlayer() override {
        if (to_) {
            std::fputs("quit\n", to_);
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        if (!variantPath_.empty()) std::remove(variantPath_.c_str());
    }

    bool start(bool drawRules, std::string& error) {
        if (!fairy()) {
            if (!spawn()) return fail(std::string("cannot start ") + program_, error);
            send("uci");
            if (!waitFor("uciok")) return fail(std::string(program_) + " does not speak UCI", error);
            send("isready");
            return waitFor("readyok") || fail(std::string(program_) + " is not ready", error);
        }
        char path[] = "/tmp/match-variant-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return fail("cannot write the variant file", error);
        variantPath_ = path;
        const std::string variant = fairyVariant(drawRules);
        const bool written = write(fd, variant.data(), variant.size()) == ssize_t(variant.size());
        close(fd);
        if (!written) return fail("cannot write the variant file", error);
        if (!spawn()) return fail(std::string("cannot start ") + FAIRY_PROGRAM, error);
        send("uci");
        if (!waitFor("uciok")) return fail(std::string(FAIRY_PROGRAM) + " does not speak UCI", error);
        send("setoption name VariantPath value " + variantPath_);
        send(std::string("setoption name UCI_Variant value ") + FAIRY_VARIANT);
        send("isready");
        if (!waitFor("readyok")) return fail(std::string(FAIRY_PROGRAM) + " refused the variant", error);
        return true;
    }

    bool move(const ChessPosition&, const std::vector<Move>& played, const SearchContext&, const uci::GoClock&,
              Move& out) override {
        const auto start = std::chrono::steady_clock::now();
        send(fairy() ? positionCommand(played) : wholeGameCommand(played));
        send("go " + limit_);
        std::string line;
        while (readLine(line)) {
            if (line.compare(0, 9, "bestmove ") != 0) continue;
            count(secondsSince(start), 0, 0);
            const size_t end = line.find(' ', 9);
            return parseUciMove(line.substr(9, end == std::string::npos ? std::string::npos : end - 9), out);
        }
        return false;
    }

private:
    bool fairy() const { return std::strcmp(program_, FAIRY_PROGRAM) == 0; }

    static bool fail(const std::string& what, std::string& error) {
        error = what;
        return false;
    }

    bool spawn() {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(down[0], 0);
            dup2(up[1], 1);
            close(down[1]);
            close(up[0]);
            execl(program_, program_, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(down[0]);
        close(up[1]);
        to_ = fdopen(down[1], "w");
        from_ = fdopen(up[0], "r");
        return to_ && from_;
    }

    void send(const std::string& line) {
        std::fprintf(to_, "%s\n", line.c_str());
        std::fflush(to_);
    }

    bool readLine(std::string& line) {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, from_)) return false;
        line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return true;
    }

    bool waitFor(const std::string& word) {
        std::string line;
        while (readLine(line))
            if (line == word) return true;
        return false;
    }

    // The position after the last capture or pawn move, and the moves since.
    static std::string positionCommand(const std::vector<Move>& played) {
        ChessPosition pos = startPosition(RuleSet::Classic);
        ChessPosition base = pos;
        size_t since = 0;
        for (size_t i = 0; i < played.size(); ++i) {
            const Move& m = played[i];
            const bool irreversible = isCaptureOrPawnMove(pos.board, m.fromRow, m.fromCol, m.toRow, m.toCol);
            applyMove(pos, m);
            if (irreversible) {
                base = pos;
                since = i + 1;
            }
        }
        std::string command = "position fen " + fenOf(base);
        if (since < played.size()) command += " moves";
        for (size_t i = since; i < played.size(); ++i) command += " " + uciMoveText(played[i]);
        return command;
    }

    static std::string wholeGameCommand(const std::vector<Move>& played) {
        std::string command = "position startpos";
        if (!played.empty()) command += " moves";
        for (const Move& m : played) command += " " + uciMoveText(m);
        return command;
    }

    const char* program_;
    std::string limit_;  // "depth 8" or "nodes 100000"
    std::string variantPath_;
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

// A UCI engine through the game's own driver (uci/engine_client.h), told the
// whole game and the match's clock or time per move.
class EnginePlayer : public Player {
public:
    EnginePlayer(const std::string& name, std::string command, std::vector<std::pair<std::string, std::string>> options)
        : Player(name), command_(std::move(command)), options_(std::move(options)) {}

    bool start(std::string& error) {
        if (!engine_.start(command_, error)) return false;
        for (const auto& o : options_)
            if (!engine_.setOption(o.first, o.second, error)) return false;
        return engine_.newGame(error);
    }

    bool move(const ChessPosition&, const std::vector<Move>& played, const SearchContext&, const uci::GoClock& clock,
              Move& out) override {
        std::string error;
        if (played.size() < lastPlies_ && !engine_.newGame(error)) return report(error);
        lastPlies_ = played.size();
        const auto start = std::chrono::steady_clock::now();
        if (!engine_.bestMove(startPosition(RuleSet::Standard), played, clock, out, error)) return report(error);
        count(secondsSince(start), 0, 0);
        return true;
    }

private:
    bool report(const std::string& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return false;
    }

    uci::EngineClient engine_;
    std::string command_;
    std::vector<std::pair<std::string, std::string>> options_;
    size_t lastPlies_ = 0;
};

// The rating of "stockfish:elo=N", or 0 when name is no such name.
int stockfishElo(const std::string& name) {
    const std::string prefix = "stockfish:elo=";
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 4 ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
        return 0;
    return std::atoi(name.c_str() + prefix.size());
}

// "fairy:depth=8" -> "depth 8" for engine "fairy"; empty when name is no such name.
std::string engineLimit(const std::string& engine, const std::string& name) {
    for (const char* kind : {"depth", "nodes"}) {
        const std::string prefix = engine + ":" + kind + "=";
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size() &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            return std::string(kind) + " " + name.substr(prefix.size());
    }
    return "";
}

}  // namespace

void Player::count(double seconds, int depth, long long nodes) {
    ++moves_;
    nodes_ += nodes;
    depths_ += depth;
    seconds_ += seconds;
    longest_ = std::max(longest_, seconds);
}

std::string Player::statistics() const {
    const double n = moves_ ? double(moves_) : 1.0;
    char text[160];
    std::snprintf(text, sizeof text, "%ld moves, %.3f s mean, %.3f s longest, depth %.1f mean", moves_, seconds_ / n,
                  longest_, double(depths_) / n);
    std::string s = text;
    if (nodes_ > 0 && seconds_ > 0) {
        std::snprintf(text, sizeof text, ", %lld nodes, %.0f nodes/ms", nodes_, double(nodes_) / seconds_ / 1000.0);
        s += text;
    }
    return s;
}

std::unique_ptr<Player> makePlayer(const std::string& name, const PlayerOptions& options, std::string& error) {
    const bool standard = options.rules == RuleSet::Standard;
    const int elo = stockfishElo(name);
    const bool anyEngine = name.compare(0, 4, "uci:") == 0 && name.size() > 4;
    if (elo > 0 || anyEngine) {
        if (!standard) {
            error = name + " plays standard games only";
            return nullptr;
        }
        std::vector<std::pair<std::string, std::string>> engineOptions;
        if (elo > 0) engineOptions = {{"UCI_LimitStrength", "true"}, {"UCI_Elo", std::to_string(elo)}};
        auto player = std::make_unique<EnginePlayer>(name, elo > 0 ? STOCKFISH_PROGRAM : name.substr(4), engineOptions);
        if (!player->start(error)) return nullptr;
        return player;
    }
    const std::string limit = engineLimit(standard ? "stockfish" : "fairy", name);
    if (!limit.empty()) {
        auto player = std::make_unique<UciPlayer>(name, standard ? STOCKFISH_PROGRAM : FAIRY_PROGRAM, limit);
        if (!player->start(options.drawRules, error)) return nullptr;
        return player;
    }
    if (!engineLimit(standard ? "fairy" : "stockfish", name).empty()) {
        error = name + (standard ? " plays classic games only" : " plays standard games only");
        return nullptr;
    }
    LevelSettings level;
    if (!parseLevel(name, level, error)) return nullptr;
    if (options.nodes) level = byNodes(level);
    return std::make_unique<LevelPlayer>(name, scaled(level, options.scale));
}
