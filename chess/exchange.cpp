// The usual swap list: each capture on the square in turn, the next taker the
// least valuable piece that reaches it once the ones before have left (so
// sliders behind them join in), then the best stopping point for each side
// from the end of the list back.
#include "chess/exchange.h"

#include <algorithm>

#include "chess/attacks.h"
#include "chess/evaluation.h"

namespace engine {
namespace {

using compact::bit;
using compact::Position;

constexpr int KING_VALUE = 20000;

int valueOf(int kind) { return kind == KING ? KING_VALUE : materialValue[kind]; }

uint64_t attackersTo(const Position& p, int sq, uint64_t occ) {
    const uint64_t lines = p.pieces[0][ROOK] | p.pieces[1][ROOK] | p.pieces[0][QUEEN] | p.pieces[1][QUEEN];
    const uint64_t diagonals = p.pieces[0][BISHOP] | p.pieces[1][BISHOP] | p.pieces[0][QUEEN] | p.pieces[1][QUEEN];
    return ((compact::tables.pawnFrom[BLACK][sq] & p.pieces[BLACK][PAWN]) |
            (compact::tables.pawnFrom[WHITE][sq] & p.pieces[WHITE][PAWN]) |
            (compact::tables.knight[sq] & (p.pieces[0][KNIGHT] | p.pieces[1][KNIGHT])) |
            (compact::tables.king[sq] & (p.pieces[0][KING] | p.pieces[1][KING])) |
            (lineAttacks(sq, occ) & lines) | (diagonalAttacks(sq, occ) & diagonals)) &
           occ;
}

}  // namespace

int staticExchange(const Position& p, int from, int to) {
    constexpr int MAX_SWAPS = 32;
    int gain[MAX_SWAPS];
    int depth = 0;
    gain[0] = valueOf(compact::kindOf(p.square[to]));
    int onSquare = compact::kindOf(p.square[from]);  // the piece the next capture takes
    int side = compact::colourOf(p.square[from]);
    uint64_t occ = p.occupied ^ bit(from);
    while (depth + 1 < MAX_SWAPS) {
        side ^= 1;
        const uint64_t attackers = attackersTo(p, to, occ);
        const uint64_t mine = attackers & p.byColour[side];
        if (!mine) break;
        int kind = PAWN;
        for (int k : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING})
            if (mine & p.pieces[side][k]) {
                kind = k;
                break;
            }
        if (kind == KING && (attackers & p.byColour[side ^ 1])) break;
        ++depth;
        gain[depth] = valueOf(onSquare) - gain[depth - 1];
        if (std::max(-gain[depth - 1], gain[depth]) < 0) break;  // neither side would go on
        onSquare = kind;
        occ ^= bit(compact::lowest(mine & p.pieces[side][kind]));
    }
    for (; depth > 0; --depth) gain[depth - 1] = -std::max(-gain[depth - 1], gain[depth]);
    return gain[0];
}

}  // namespace engine
