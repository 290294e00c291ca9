#pragma once
// Reference move rules and computer player, written the plain slow way. Tests and
// benchmarks compare the fast versions in chess/ against these.
#include "chess/board.h"

namespace literal {

int getValidMoves(Board& board, int row, int col, int* rows, int* cols, int pseudoLegal);
int movePiece(Board& board, int fromRow, int fromCol, int toRow, int toCol);
bool incheck(Board& board, int32_t team);
int gameover(Board& board, int32_t team);
float getScore(const Board& board, int32_t team);
void teamInfluence(Board& board, int32_t team, unsigned char* map);

float max_value(Board& board, Team team, float alpha, float beta, int depth, int maxDepth);
float min_value(Board& board, Team team, float alpha, float beta, int depth, int maxDepth);
// The root search with the children searched to maxDepth; alphaBetaMove uses 5.
void alphaBetaMoveToDepth(Board& board, Team team, int maxDepth, int& fromRow, int& fromCol, int& toRow,
                          int& toCol);
void alphaBetaMove(Board& board, Team team, int& fromRow, int& fromCol, int& toRow, int& toCol);

}  // namespace literal
