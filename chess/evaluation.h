#pragma once
// Static evaluation of the engine, in centipawns from the view of the side to move.
#include "chess/compact_board.h"

namespace engine {

// Material values of the engine by kind (kings and unknown kinds count 0).
constexpr int materialValue[8] = {0, 500, 320, 330, 0, 900, 100, 0};

// standardRules adds the terms of chess/standard_evaluation.h; without it the
// value is the classic rules' alone.
int evaluate(const compact::Position& p, int sideToMove, bool standardRules);

// Material alone (materialValue), from the view of the side to move: what a
// beginner counts.
int materialBalance(const compact::Position& p, int sideToMove);

// Whether neither side can ever mate: chess/draws.h's insufficientMaterial on
// the compact board, for boards of BLACK and WHITE pieces.
bool insufficientMaterial(const compact::Position& p);

}  // namespace engine
