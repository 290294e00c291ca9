#pragma once
// The engine's search on the compact board (chess/search.cpp), under the
// levels of chess/engine.h and for tests.
#include <atomic>
#include <cstdint>
#include <vector>

#include "chess/compact_board.h"

namespace engine {

struct SearchLimits {
    int maxDepth = 64;
    int moveTimeMs = 0;   // 0: no clock
    long long nodes = 0;  // 0: no node budget
    bool materialOnly = false;  // positions valued by materialBalance, not evaluate
    int capturePlies = -1;  // plies of the quiescence search past the full ones; -1: no limit
    bool scoreEveryRootMove = false;  // exact scores for all root moves, not only the best
    bool useTable = true;
    int log2TableEntries = 20;
    const std::atomic<bool>* stop = nullptr;
};

// The game before the searched position, for the automatic draws.
struct GameHistory {
    bool standardRules = false;  // chess/standard_moves.h instead of the classic moves
    bool drawRules = true;
    int contempt = 0;  // centipawns a draw is worth less than an even game to the side searched
    const std::vector<uint64_t>* earlierKeys = nullptr;  // keyOf each position since the last capture or pawn move
    int clock = 0;                                       // plies since the last capture or pawn move
};

struct RootMove {
    int from, to;
    int score;
    int promotion = EMPTY;
};

struct SearchResult {
    int from = -1, to = -1;  // -1 when the side has no legal move
    int promotion = EMPTY;
    int score = 0;
    int depth = 0;  // of the last iteration completed
    long long nodes = 0;
    std::vector<RootMove> rootMoves;  // best first, scored by the last iteration completed
};

SearchResult search(const compact::Position& p, int side, const SearchLimits& limits, const GameHistory& game);

}  // namespace engine
