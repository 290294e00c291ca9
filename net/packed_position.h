#pragma once
// A game's position (chess/position.h) in 76 bytes instead of some 790: a
// public server keeps one per game and unpacks it on the stack only while a
// move is judged or a board is sent. A square is one byte: its kind in three
// bits, its team in one, its index in four (a side has at most ten pieces of
// a kind, so the lowest free index stays below 16). An empty square keeps
// the team and index it was left with, so that a board of the rules unpacks
// bit for bit as it was packed.
#include <cstdint>

#include "chess/board.h"

struct ChessPosition;

struct PackedPosition {
    uint8_t squares[BOARD_SQUARES] = {};  // kind | team << 3 | index << 4
    uint8_t rules = 0;
    uint8_t toMove = 0;
    uint8_t castling = 0;
    int8_t enPassant = -1;
    int32_t halfMoveClock = 0;
    int32_t fullMoveNumber = 1;
};

PackedPosition packPosition(const ChessPosition& position);
void unpackPosition(const PackedPosition& packed, ChessPosition& out);
// Only the board, for what needs no more (a board frame, the mover's square).
void unpackBoard(const PackedPosition& packed, Board& out);
ChessPiece packedSquare(const PackedPosition& packed, int square);
