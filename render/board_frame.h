#pragma once
// Where the squares lie: the board is in the plane y = 0, and square (row r,
// column c) spans x from squareEdge(c) to squareEdge(c + 1) and z from
// squareEdge(r) to squareEdge(r + 1). Every value here is exact in float.

constexpr float SQUARE_SIZE = 0.25f;

// The x (for a column) or z (for a row) of the near edge of square line i;
// i = 8 gives the far edge of the board.
inline float squareEdge(int i) { return SQUARE_SIZE * float(i) - 1.0f; }

// The x (for a column) or z (for a row) of the centre of square line i.
inline float squareCentre(int i) { return (float(i) + 0.5f) * SQUARE_SIZE - 1.0f; }

// The board image shows the 8 x 8 squares in its central part and a frame
// around them: its half-size over the playing area's half-size.
constexpr double BOARD_IMAGE_RATIO = 1.1584;
