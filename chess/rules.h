#pragma once
// Move rules: chess without castling, en passant, promotion or draw rules.
// The order in which getValidMoves lists moves is part of its contract: the
// computer player breaks ties by it.
#include "chess/board.h"

void initBoard(Board& board);

// Moves of the piece on (row, col) into rows[i], cols[i] (room for 64 each);
// returns their count. With pseudoLegal 0, moves that leave the mover's king
// attacked are removed. The board is restored before returning.
int getValidMoves(Board& board, int row, int col, int* rows, int* cols, int pseudoLegal);

// Whether the move is legal for the piece on the source square. Prints nothing.
bool isLegalMove(Board& board, int fromRow, int fromCol, int toRow, int toCol);

// Applies a legal move and returns 1; otherwise prints "invalid move!" and returns 0.
int movePiece(Board& board, int fromRow, int fromCol, int toRow, int toCol);

// True when team's king is attacked; a side without a king counts as in check.
bool incheck(Board& board, int32_t team);

// The number of legal moves of team's pieces. Prints nothing.
int legalMoveCount(Board& board, int32_t team);

// For team as the side to move: 0 while it has a legal move, else 1 when in check
// (checkmate) and 2 otherwise (stalemate). Prints the move count.
int gameover(Board& board, int32_t team);

// Material balance from team's view.
float getScore(const Board& board, int32_t team);

// map[row * 8 + col] = 1 where team attacks, else 0. Only tests call it.
void teamInfluence(Board& board, int32_t team, unsigned char* map);
