#pragma once
// The four castlings of the standard rules, in one table: which right each
// needs, where king and rook stand and go, the squares that must be empty and
// those the king crosses or lands on, which may not be attacked. Squares are
// row * 8 + column; WHITE's first row is row 7.
#include <cstdint>

// Castling rights, as FEN lists them: K Q k q.
enum CastlingRight : uint8_t {
    WHITE_KING_SIDE = 1,
    WHITE_QUEEN_SIDE = 2,
    BLACK_KING_SIDE = 4,
    BLACK_QUEEN_SIDE = 8,
};
constexpr uint8_t ALL_CASTLING = 15;

constexpr uint64_t squareBit(int sq) { return uint64_t(1) << sq; }

struct Castling {
    uint8_t right;
    int team;  // Team value
    int kingFrom, kingTo, rookFrom, rookTo;
    uint64_t mustBeEmpty, kingPath;
    char fenLetter;
};

constexpr Castling castlings[4] = {
    {WHITE_KING_SIDE, 1, 60, 62, 63, 61, squareBit(61) | squareBit(62), squareBit(61) | squareBit(62), 'K'},
    {WHITE_QUEEN_SIDE, 1, 60, 58, 56, 59, squareBit(57) | squareBit(58) | squareBit(59),
     squareBit(58) | squareBit(59), 'Q'},
    {BLACK_KING_SIDE, 0, 4, 6, 7, 5, squareBit(5) | squareBit(6), squareBit(5) | squareBit(6), 'k'},
    {BLACK_QUEEN_SIDE, 0, 4, 2, 0, 3, squareBit(1) | squareBit(2) | squareBit(3), squareBit(2) | squareBit(3), 'q'},
};

// The rights that survive a move touching sq (from or to): a king or rook
// leaving its first square, or a rook taken there, loses them.
constexpr uint8_t rightsKeptAfterTouching(int sq) {
    uint8_t keep = ALL_CASTLING;
    for (const Castling& c : castlings)
        if (sq == c.kingFrom || sq == c.rookFrom) keep = uint8_t(keep & ~c.right);
    return keep;
}

// The castling that a king move from `from` to `to` is, or nullptr.
constexpr const Castling* castlingOf(int from, int to) {
    for (const Castling& c : castlings)
        if (c.kingFrom == from && c.kingTo == to) return &c;
    return nullptr;
}
