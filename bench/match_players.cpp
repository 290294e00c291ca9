#include "bench/match_players.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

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

    bool move(const GamePosition& pos, const std::vector<BoardMove>&, const SearchContext& context,
              BoardMove& out) override {
        Board board;
        std::memcpy(board, pos.board, sizeof board);
        Move m;
        SearchReport report;
        const auto start = std::chrono::steady_clock::now();
        if (!chooseMove(board, pos.toMove, level_, context, m, &report)) return false;
        count(secondsSince(start), report.depth);
        out = BoardMove{m.fromRow, m.fromCol, m.toRow, m.toCol};
        return true;
    }

private:
    LevelSettings level_;
};

}  // namespace

void Player::count(double seconds, int depth) {
    ++moves_;
    depths_ += depth;
    seconds_ += seconds;
    longest_ = std::max(longest_, seconds);
}

std::string Player::statistics() const {
    char text[128];
    std::snprintf(text, sizeof text, "%ld moves, %.3f s mean, %.3f s longest, depth %.1f mean", moves_,
                  moves_ ? seconds_ / double(moves_) : 0.0, longest_, moves_ ? double(depths_) / double(moves_) : 0.0);
    return text;
}

std::unique_ptr<Player> makePlayer(const std::string& spec, const PlayerOptions& options, std::string& error) {
    LevelSettings level;
    if (!parseLevel(spec, level, error)) return nullptr;
    if (options.nodes) level = byNodes(level);
    return std::make_unique<LevelPlayer>(spec, scaled(level, options.scale));
}
