#pragma once
// Static exchange evaluation on the compact board under the standard rules.
#include "chess/compact_board.h"

namespace engine {

// What the side moving from `from` wins in material (centipawns, chess/evaluation.h's
// values) by taking on `to` when both sides then go on taking there, each with its
// least valuable piece and free to stop: negative for a capture that loses
// material. A king takes only a piece nothing defends any more. Pins are not
// looked at.
int staticExchange(const compact::Position& p, int from, int to);

}  // namespace engine
