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
