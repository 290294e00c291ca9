#pragma once
// The terms of the evaluation that only the standard rules have: pawns promote,
// kings castle, and a king may not step next to danger. chess/evaluation.cpp
// adds them to the terms both rule sets share.
#include "chess/compact_board.h"

namespace engine {

// A middlegame and an endgame score, WHITE's minus BLACK's, in centipawns.
struct PhasedScore {
    int mg = 0, eg = 0;
};

// Passed pawns by rank, blocked or with a free path, near which king; rooks
// behind passed pawns and on the seventh rank; the king's shelter, open files
// beside it and the castling it kept or lost.
PhasedScore standardTerms(const compact::Position& p);

// A pawn race against a king alone with its pawns: the side whose passed pawn
// the other king cannot catch (the rule of the square, sideToMove moving
// first) and which queens first, in centipawns from WHITE's view; 0 if none.
int unstoppablePawn(const compact::Position& p, int sideToMove);

}  // namespace engine
