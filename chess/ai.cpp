// Alpha-beta search on the compact board. Every node visits its legal moves in the
// order of the rules and applies the same window updates and cut-offs, so the
// chosen move, every value and every printed line come out as from a search that
// asks getValidMoves at each node.
//
// The last searching level is not expanded: its children would only be scored
// statically, so its value depends on whether the side can move at all and on the
// best material it can take, not on the order of its moves. It looks for legal
// captures from the most valuable victim down and stops at the first one found, or
// as soon as taking no more valuable piece could matter.
#include "chess/ai.h"

#include <algorithm>
#include <cstdio>

#include "chess/compact_board.h"
#include "chess/rules.h"

namespace {

using compact::KingSafety;
using compact::Position;

constexpr float noMoveValue = 10000.0f;
constexpr float rootWindowTop = 1e7f;
constexpr float rootFloor = -100.0f;
constexpr int rootChildrenDepth = 5;

float aiCannotMove() {
    std::printf("total moves == 0 sc=-100000\n");
    return -noMoveValue;
}

float opponentCannotMove() {
    std::printf("total moves == 0 sc=%f\n", 100000.0);
    return noMoveValue;
}

// Value of the most valuable piece that side can take with a legal move, trying
// kinds from the most valuable down while `matters(value)` holds; -1 when none.
template <class Matters>
int bestLegalCapture(const Position& p, int side, const KingSafety& ks, Matters matters) {
    static constexpr int byValue[6] = {KING, QUEEN, ROOK, KNIGHT, BISHOP, PAWN};
    const uint64_t reach = compact::captureReach(p, side);
    for (int kind : byValue) {
        const int value = compact::pieceValues[kind];
        if (!matters(value)) return -1;
        for (uint64_t victims = p.pieces[side ^ 1][kind] & reach; victims; victims &= victims - 1)
            if (compact::canTakeOn(p, side, ks, compact::lowest(victims))) return value;
    }
    return -1;
}

// max_value one level above the static evaluation. Needs a board without pieces
// of OTHER teams, whose capture would change the score the other way round.
float maxLastLevel(const Position& b, int ai, float alpha, float beta) {
    const KingSafety ks = compact::kingSafety(b, ai);
    if (ks.king < 0) return aiCannotMove();
    const int s = b.score;
    // No move scores below s, so when s already reaches beta any move cuts off.
    if (float(s) >= beta) return compact::hasLegalMove(b, ai, ks) ? beta : aiCannotMove();
    const int gain = bestLegalCapture(b, ai, ks, [&](int value) { return float(s + value) > alpha; });
    float best;
    if (gain >= 0)
        best = float(s + gain);
    else if (compact::hasLegalMove(b, ai, ks))
        best = std::max(alpha, float(s));
    else
        return aiCannotMove();
    return best >= beta ? beta : best;
}

float minLastLevel(const Position& b, int ai, float alpha, float beta) {
    const int side = ai ^ 1;
    const KingSafety ks = compact::kingSafety(b, side);
    if (ks.king < 0) return opponentCannotMove();
    const int s = b.score;
    // No move scores above s, so when s is already down to alpha any move cuts off.
    if (alpha >= float(s)) return compact::hasLegalMove(b, side, ks) ? alpha : opponentCannotMove();
    const int gain = bestLegalCapture(b, side, ks, [&](int value) { return float(s - value) < beta; });
    float best;
    if (gain >= 0)
        best = float(s - gain);
    else if (compact::hasLegalMove(b, side, ks))
        best = std::min(beta, float(s));
    else
        return opponentCannotMove();
    return alpha >= best ? alpha : best;
}

float minNode(const Position& b, int ai, float alpha, float beta, int depth, int maxDepth);

float maxNode(const Position& b, int ai, float alpha, float beta, int depth, int maxDepth) {
    if (depth >= maxDepth) return float(b.score);
    if (depth + 1 == maxDepth && !b.byColour[compact::OTHER]) return maxLastLevel(b, ai, alpha, beta);
    bool moved = false;
    const bool cut = compact::forEachLegalMove(b, ai, [&](int from, int to) {
        moved = true;
        Position c = b;
        compact::makeMove(c, from, to, ai);
        const float v = minNode(c, ai, alpha, beta, depth + 1, maxDepth);
        if (v > alpha) alpha = v;
        return alpha >= beta;
    });
    if (cut) return beta;
    return moved ? alpha : aiCannotMove();
}

float minNode(const Position& b, int ai, float alpha, float beta, int depth, int maxDepth) {
    if (depth >= maxDepth) return float(b.score);
    if (depth + 1 == maxDepth && !b.byColour[compact::OTHER]) return minLastLevel(b, ai, alpha, beta);
    bool moved = false;
    const bool cut = compact::forEachLegalMove(b, ai ^ 1, [&](int from, int to) {
        moved = true;
        Position c = b;
        compact::makeMove(c, from, to, ai);
        const float v = maxNode(c, ai, alpha, beta, depth + 1, maxDepth);
        if (v < beta) beta = v;
        return alpha >= beta;
    });
    if (cut) return alpha;
    return moved ? beta : opponentCannotMove();
}

bool isSide(Team team) { return team == BLACK || team == WHITE; }

}  // namespace

float max_value(Board& board, Team team, float alpha, float beta, int depth, int maxDepth) {
    if (!isSide(team)) return getScore(board, team);
    Position p;
    compact::load(p, board, team);
    return maxNode(p, team, alpha, beta, depth, maxDepth);
}

float min_value(Board& board, Team team, float alpha, float beta, int depth, int maxDepth) {
    if (!isSide(team)) return getScore(board, team);
    Position p;
    compact::load(p, board, team);
    return minNode(p, team, alpha, beta, depth, maxDepth);
}

void alphaBetaMoveToDepth(Board& board, Team team, int maxDepth, int& fromRow, int& fromCol, int& toRow,
                          int& toCol) {
    float best = rootFloor;
    if (isSide(team)) {
        Position root;
        compact::load(root, board, team);
        compact::forEachLegalMove(root, team, [&](int from, int to) {
            Position c = root;
            compact::makeMove(c, from, to, team);
            const float v = minNode(c, team, best, rootWindowTop, 0, maxDepth);
            std::printf("sc %f\n", v);
            if (v > best) {
                fromRow = from / 8;
                fromCol = from % 8;
                toRow = to / 8;
                toCol = to % 8;
                best = v;
            }
            return false;
        });
    }
    std::printf("best val %f\n", best);
}

void alphaBetaMove(Board& board, Team team, int& fromRow, int& fromCol, int& toRow, int& toCol) {
    alphaBetaMoveToDepth(board, team, rootChildrenDepth, fromRow, fromCol, toRow, toCol);
}
