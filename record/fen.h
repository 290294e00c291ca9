#pragma once
// Positions in the records: a record starts from a ChessPosition
// (chess/position.h), whose FEN parseFen reads and fenOf writes.
#include "chess/position.h"

// Whether two positions have the same rules, the same kind and team on every
// square (index bytes aside), the same side to move, castling rights, en
// passant square and clocks: what a FEN written and read back must keep.
bool samePosition(const ChessPosition& a, const ChessPosition& b);
