#pragma once
// The classic level in a standard game: the game's own fixed six-ply search
// with material alone (chess/ai.h: the root and five plies, kings worth 100,
// the first root move scoring above -100 that no later one beats), over the
// moves of the standard rules. Checkmate scores 10000 for the side that mates;
// stalemate, a draw in these rules, scores 0.
#include "chess/compact_board.h"

namespace engine {

struct MaterialMove {
    int from = -1, to = -1, promotion = 0;
};

// The move of side on p (a standard position). Writes nothing, and returns
// false, when no move scores above -100.
bool materialSearchMove(const compact::Position& p, int side, MaterialMove& out);

}  // namespace engine
