#pragma once
// Names of squares and moves.
//
// Squares are named as WHITE sees the board from its side: files a..h are
// columns 0..7 and ranks 1..8 are rows 7..0. WHITE's king starts on e1 and its
// queen on d1, and a1, at WHITE's left, is a dark square.
//
// Moves are written in standard algebraic notation (SAN), in either rule set
// (chess/rule_set.h). The classic rules have no castling, en passant or
// promotion, so their SAN has no castling or promotion marks: a pawn that
// reaches its last row is written as any pawn move ("e8"). The standard rules
// write castling as "O-O" and "O-O-O", an en passant capture as the pawn's
// capture of the square it moves to ("exd6") and a promotion as "e8=Q".
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/move.h"

struct ChessPosition;

// Both notations name a piece by its letter here, indexed by PieceKind: SAN
// leaves the pawn's out, FEN writes BLACK's in lower case.
constexpr char pieceLetters[NUM_PIECE_KINDS + 1] = " RNBKQP";

// The kind whose letter is `letter` in either case, or EMPTY.
int kindOfLetter(char letter);

inline char fileLetter(int col) { return char('a' + col); }
inline char rankDigit(int row) { return char('8' - row); }
std::string squareName(int row, int col);
// Reads a square name such as "e4" from the first two characters of text;
// false when they are not one.
bool readSquare(const char* text, int& row, int& col);

// A move of a record: the squares, and the promotion piece of the standard rules.
using BoardMove = Move;

// The SAN of the classic move from (fromRow, fromCol) to (toRow, toCol) on the
// board before it is made: "Nbd7", "exd5", "Qh5+", "Rd8#". Empty when the move is not
// legal. Prints nothing.
std::string toSan(const Board& board, int fromRow, int fromCol, int toRow, int toCol);

// The legal classic move of `side` that `text` names. Check and mate marks and the
// annotations "!" and "?" may follow or not; a pawn move without a file of
// departure goes straight ahead. False with a message (such as "illegal move
// Nf3 for white") when the text is not a move, names no legal move or more than one.
bool fromSan(const Board& board, Team side, const std::string& text, BoardMove& move, std::string& error);

// The same for a position of either rule set: classic positions are read and
// written as above; standard ones with castling, en passant and promotion
// ("e8=Q"; "e8Q" is read too). A pawn move to the last row without its piece is
// refused, as is any promotion in a classic position.
std::string toSan(const ChessPosition& position, const Move& move);
bool fromSan(const ChessPosition& position, const std::string& text, Move& move, std::string& error);
// Every legal move of the position that SAN `text` may name, so that a caller
// can tell which moves an ambiguous text stands for. A standard promotion
// without its piece names the four. False when text is not SAN at all.
bool sanMatches(const ChessPosition& position, const std::string& text, std::vector<Move>& matches);
