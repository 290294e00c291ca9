#pragma once
// Positions as FEN text: "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1".
// Ranks run from 8 (row 0) down to 1 (row 7), files from a to h (record/notation.h).
// These rules know no castling or en passant, so both fields are written "-".
#include <string>

#include "chess/board.h"

struct GamePosition {
    Board board;
    Team toMove;
    int halfMoveClock;   // plies since the last capture or pawn move
    int fullMoveNumber;  // 1 at the start, one more after each move of BLACK
};

// The starting position of initBoard, WHITE to move.
GamePosition initialPosition();

// Whether two positions have the same kind and team on every square (index
// bytes aside), the same side to move and the same clocks.
bool samePosition(const GamePosition& a, const GamePosition& b);

std::string toFen(const GamePosition& position);

// Reads a FEN. Strict where the board depends on it: eight ranks of eight files,
// known piece letters, "w" or "b". Lenient where FEN writers differ: any
// castling rights and en passant square are accepted and ignored, and missing
// clocks read as 0 and 1. Like pieces are numbered as initBoard numbers them,
// BLACK's from a8 on, WHITE's from h1 back. False with a message on bad text.
bool fromFen(const std::string& text, GamePosition& position, std::string& error);
