/*
 * Scores and names indexed by piece kind, and names indexed by team.
 */
#include "chess/board.h"

float chessPieceScores[NUM_PIECE_KINDS] = {0, 5, 3, 3, 100, 9, 1};
char chessPieceNames[8][8] = {"empty", "rook", "knight", "bishop", "king", "queen", "pawn", ""};
char teamNames[NUM_TEAMS][8] = {"black", "white"};
