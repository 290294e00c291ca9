#pragma once
// Positions as FEN text: "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1".
// Ranks run from 8 (row 0) down to 1 (row 7), files from a to h (record/notation.h).
// The classic rules know no castling or en passant, so their positions write
// "-" for both fields; standard positions write them as chess/position.h does.
#include <string>

#include <cstdint>

#include "chess/board.h"
#include "chess/rule_set.h"

struct ChessPosition;

// A game's position in either rule set, as the record keeps it: the fields of
// ChessPosition (chess/position.h), which this header does not include because
// its names (GameState) collide with the network's in the files that include both.
struct GamePosition {
    RuleSet rules = RuleSet::Classic;
    Board board = {};
    Team toMove = WHITE;
    uint8_t castling = 0;        // CastlingRight bits (chess/castling.h)
    int enPassant = -1;          // the square a pawn may take en passant, or -1 (NO_SQUARE)
    int halfMoveClock = 0;       // plies since the last capture or pawn move
    int fullMoveNumber = 1;      // 1 at the start, one more after each move of BLACK
};

ChessPosition chessPositionOf(const GamePosition& position);
GamePosition gamePositionOf(const ChessPosition& position);

// The starting position of initBoard, WHITE to move, in the given rules.
GamePosition initialPosition(RuleSet rules = RuleSet::Classic);

// Whether two positions have the same rules, the same kind and team on every
// square (index bytes aside), the same side to move, castling rights, en
// passant square and clocks.
bool samePosition(const GamePosition& a, const GamePosition& b);

std::string toFen(const GamePosition& position);

// Reads a FEN of a classic position. Strict where the board depends on it:
// eight ranks of eight files, known piece letters, "w" or "b". Lenient where
// FEN writers differ: any castling rights and en passant square are accepted
// and ignored, and missing clocks read as 0 and 1. Like pieces are numbered as
// initBoard numbers them, BLACK's from a8 on, WHITE's from h1 back. False with
// a message on bad text. A standard position is read by parseFen
// (chess/position.h), which keeps the rights and the en passant square.
bool fromFen(const std::string& text, GamePosition& position, std::string& error,
             RuleSet rules = RuleSet::Classic);
