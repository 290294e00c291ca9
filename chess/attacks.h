#pragma once
// Squares a piece reaches on the compact board, for the engine's move
// generator and evaluation. Sliders stop at the first piece in each direction,
// which they reach. A pawn reaches its two forward diagonals only: its forward
// steps never take.
#include <cstdint>

#include "chess/compact_board.h"

namespace engine {

inline uint64_t slide(int d, int sq, uint64_t occ) {
    uint64_t ray = compact::tables.ray[d][sq];
    const uint64_t blockers = ray & occ;
    if (blockers) ray ^= compact::tables.ray[d][compact::nearest(d, blockers)];
    return ray;
}

inline uint64_t lineAttacks(int sq, uint64_t occ) {
    return slide(0, sq, occ) | slide(1, sq, occ) | slide(2, sq, occ) | slide(3, sq, occ);
}

inline uint64_t diagonalAttacks(int sq, uint64_t occ) {
    return slide(4, sq, occ) | slide(5, sq, occ) | slide(6, sq, occ) | slide(7, sq, occ);
}

// A pawn of side on sq takes where a pawn of the other side would stand to take onto sq.
inline uint64_t pawnAttacks(int side, int sq) { return compact::tables.pawnFrom[side ^ 1][sq]; }

inline uint64_t attacksOf(int kind, int side, int sq, uint64_t occ) {
    switch (kind) {
        case ROOK: return lineAttacks(sq, occ);
        case BISHOP: return diagonalAttacks(sq, occ);
        case QUEEN: return lineAttacks(sq, occ) | diagonalAttacks(sq, occ);
        case KNIGHT: return compact::tables.knight[sq];
        case KING: return compact::tables.king[sq];
        case PAWN: return pawnAttacks(side, sq);
        default: return 0;
    }
}

// Every square the pawns of side take onto.
inline uint64_t pawnAttackSet(int side, uint64_t pawns) {
    constexpr uint64_t notLeftColumn = ~0x0101010101010101ull, notRightColumn = ~0x8080808080808080ull;
    return side == BLACK ? ((pawns & notRightColumn) << 9) | ((pawns & notLeftColumn) << 7)
                         : ((pawns & notLeftColumn) >> 9) | ((pawns & notRightColumn) >> 7);
}

}  // namespace engine
