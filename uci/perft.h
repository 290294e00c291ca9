#pragma once
// "go perft N": the leaf count of the legal-move tree below each root move,
// as Stockfish prints it ("e2e4: 20", then "Nodes searched: N").
#include <cstdint>
#include <functional>
#include <string>

#include "chess/position.h"

namespace uci {

// Leaves at depth plies below position (1 at depth 0), counting the last ply
// without playing it.
uint64_t perft(const ChessPosition& position, int depth);

// Writes one line per root move, a blank line and "Nodes searched: N"; returns N.
uint64_t perftDivide(const ChessPosition& position, int depth, const std::function<void(const std::string&)>& write);

}  // namespace uci
