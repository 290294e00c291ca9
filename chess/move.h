#pragma once
// A move of either rule set: from and to squares as (row, column), and the
// piece a pawn becomes on the last row (EMPTY when it is no promotion).
// Castling is written as the king's move two columns toward the rook.
#include <string>

#include "chess/board.h"

struct Move {
    int fromRow, fromCol, toRow, toCol;
    int promotion = EMPTY;  // ROOK, KNIGHT, BISHOP or QUEEN on a promotion
};

inline bool operator==(const Move& a, const Move& b) {
    return a.fromRow == b.fromRow && a.fromCol == b.fromCol && a.toRow == b.toRow && a.toCol == b.toCol &&
           a.promotion == b.promotion;
}
inline bool operator!=(const Move& a, const Move& b) { return !(a == b); }

inline int fromSquare(const Move& m) { return m.fromRow * 8 + m.fromCol; }
inline int toSquare(const Move& m) { return m.toRow * 8 + m.toCol; }
inline Move moveBetween(int from, int to, int promotion = EMPTY) {
    return Move{from / 8, from % 8, to / 8, to % 8, promotion};
}

// Coordinate notation as engines write it: "e2e4", "e7e8q". Files a to h are
// columns 0 to 7, rank 8 is row 0. "0000" stands for no move.
std::string uciMoveText(const Move& m);
// False for anything but four or five such characters; the promotion letter is
// one of q r b n.
bool parseUciMove(const std::string& text, Move& m);

// "e4" for row 4, column 4; "-" for a square off the board.
std::string squareName(int square);
// -1 unless text is a file letter a-h and a rank digit 1-8.
int squareFromName(const std::string& text);
