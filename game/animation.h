#pragma once
// Where a piece is drawn while its move is animated, and the camera half-turn.
#include "math/vec.h"
#include "render/frame.h"

// pos comes in as the resting position of the piece on (row, col); when that
// square is the destination of client 0's running move animation it becomes
// the animated position (and a capture swings light 1 toward the piece).
void getAnimPos(Vec3<float>& pos, int row, int col);

// Client 0's running move as the next frame draws it. Advances the animation:
// when its time is up it ends here (and light 1 goes back above the board).
MoveInFlight advanceMoveAnimation();

// Starts the camera's half-turn about the vertical axis.
void animSwapTurns();

// Advances the half-turn by `elapsed` seconds.
void stepHalfTurn(double elapsed);

// A standard game's castling: the rook from (fromRow, fromCol) slides to its
// square alongside client 0's king move, ending with it.
void startCastlingRook(int fromRow, int fromCol, int toRow, int toCol);

// The castling rook as the next frame draws it; inactive when no castling
// is animated.
MoveInFlight castlingRookInFlight();
