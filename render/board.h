#pragma once
// The board in the plane y = 0 (square geometry in render/board_frame.h).
#include "render/frame.h"

// pick 0: the textured board; nonzero: the 64 squares as named quads for GL
// selection (row name, then column name). Both end with the outline of the
// frame's selected square.
void drawBoard(const FrameView& frame, int pick);

// The textured board of drawBoard(frame, 0), without the outline, as a display
// list made once: it binds `texture` and draws the board's quads.
GLuint compileBoardList(GLuint texture);

// The outline of square (row, col), 0.01 above the board, in the current colour.
void outlineSquare(int row, int col);

// The marks of the frame as translucent tints on the squares: amber on the
// last move's two squares, red under a king in check. Drawn after the board
// and before the pieces, unlit, leaving the depth buffer to the board.
void drawSquareTints(const FrameView& frame);

// The red outline of the square of a king in check, drawn over the shadows
// like the destinations.
void outlineCheck(const FrameView& frame);
