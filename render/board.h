#pragma once
// The board in the plane y = 0: square (row r, column c) spans x from
// 0.25c - 1 to 0.25(c + 1) - 1 and z from 0.25r - 1 to 0.25(r + 1) - 1.

// pick 0: the textured board; nonzero: the 64 squares as named quads for GL
// selection (row name, then column name). Both end with the selection outline.
void drawBoard(int pick);

// The outline of square (row, col), 0.01 above the board, in the current colour.
void outlineSquare(int row, int col);
