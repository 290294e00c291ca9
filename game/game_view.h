#pragma once
// The game's panels and board marks as the state of the game asks for them:
// the result banner while a result stands, the question while one waits for
// an answer, the moves in the move list, the last move and a king in check.
#include "render/frame.h"

// Brings the result banner, the question and the move list in line with the
// game (or the replay). Called before each frame is drawn.
void updateGamePanels();

// The last move's squares and the square of a king in check on the shown board.
SquareMarks squareMarks();
