// Alpha-beta over the standard moves in the generator's order, the values from
// the searching side's view as the classic search keeps them. Captures and
// promotions are tried first, which only saves time: the value of every node
// is that of the plain minimax search.
#include "chess/material_search.h"

#include <algorithm>

#include "chess/standard_moves.h"

namespace engine {
namespace {

constexpr int NO_MOVE_VALUE = 10000;
constexpr int ROOT_FLOOR = -100;
constexpr int CHILD_DEPTH = 5;  // plies below the root's moves

void capturesFirst(const compact::Position& p, standard::FastMoveList& list) {
    std::stable_partition(list.moves, list.moves + list.count, [&](const standard::FastMove& m) {
        return p.square[m.to] != 0 || m.promotion != EMPTY;
    });
}

// Value of p with `toMove` on turn, `plies` more plies to search, ai's view.
int value(const compact::Position& p, int ai, int toMove, int alpha, int beta, int plies) {
    if (plies == 0) return p.score;
    standard::FastMoveList list;
    standard::legalMoves(p, toMove, false, list);
    if (list.count == 0) {
        if (!standard::inCheck(p, toMove)) return 0;
        return toMove == ai ? -NO_MOVE_VALUE : NO_MOVE_VALUE;
    }
    capturesFirst(p, list);
    for (int i = 0; i < list.count; ++i) {
        compact::Position c = p;
        standard::makeMove(c, list.moves[i].from, list.moves[i].to, list.moves[i].promotion, ai);
        const int v = value(c, ai, toMove ^ 1, alpha, beta, plies - 1);
        if (toMove == ai)
            alpha = std::max(alpha, v);
        else
            beta = std::min(beta, v);
        if (alpha >= beta) break;
    }
    return toMove == ai ? alpha : beta;
}

}  // namespace

bool materialSearchMove(const compact::Position& root, int side, MaterialMove& out) {
    compact::Position p = root;
    p.score = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (p.square[sq]) p.score += compact::worth(p.square[sq], side);
    standard::FastMoveList list;
    standard::legalMoves(p, side, false, list);
    int best = ROOT_FLOOR;
    bool found = false;
    for (int i = 0; i < list.count; ++i) {
        compact::Position c = p;
        const standard::FastMove& m = list.moves[i];
        standard::makeMove(c, m.from, m.to, m.promotion, side);
        const int v = value(c, side, side ^ 1, best, 10000000, CHILD_DEPTH);
        if (v > best) {
            best = v;
            out = MaterialMove{m.from, m.to, m.promotion};
            found = true;
        }
    }
    return found;
}

}  // namespace engine
