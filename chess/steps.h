#pragma once
// Piece steps in the order the move generator lists them; the computer player
// breaks ties by this order, so every generator reads it from here.

struct Step {
    int dr, dc;
};

// Queen directions: the rook's four, then the bishop's four.
constexpr Step queenSteps[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
constexpr const Step* rookSteps = queenSteps;
constexpr const Step* bishopSteps = queenSteps + 4;
constexpr Step knightSteps[8] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
// Row offset in the outer loop, column offset in the inner one.
constexpr Step kingSteps[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// Row step of a pawn: BLACK's pawns go toward higher rows, every other team's toward lower.
constexpr int pawnForward(int team) { return team == 0 ? 1 : -1; }
constexpr int pawnStartRow(int team) { return team == 0 ? 1 : 6; }
