#pragma once
// Computer player: fixed-depth minimax with alpha-beta pruning over the move
// rules, scoring material only. Scores are from `team`'s view.
#include "chess/board.h"

// Chooses a move for team: searches the root's moves with children to depth 5,
// prints "sc %f" per root move and "best val %f" at the end, and writes the best
// move. Writes nothing when no move scores above -100. The board is not changed.
void alphaBetaMove(Board& board, Team team, int& fromRow, int& fromCol, int& toRow, int& toCol);

// The same search with the root's children searched to maxDepth.
void alphaBetaMoveToDepth(Board& board, Team team, int maxDepth, int& fromRow, int& fromCol, int& toRow,
                          int& toCol);

// Value of the position with team to move (max_value) or its opponent to move
// (min_value). A side without a legal move scores -10000 for team and +10000 for
// the opponent. A team other than BLACK or WHITE gets the material score.
float max_value(Board& board, Team team, float alpha, float beta, int depth, int maxDepth);
float min_value(Board& board, Team team, float alpha, float beta, int depth, int maxDepth);

// What the game sends for team: the searched move, or team's first legal move in
// enumeration order when the search writes none. Returns false, with the four
// values set to -1, when team has no legal move.
bool chooseComputerMove(Board& board, Team team, int& fromRow, int& fromCol, int& toRow, int& toCol);
