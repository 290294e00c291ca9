#pragma once
// Which sound a move makes, from the board before it: castling (a king two
// columns along), promotion (a pawn onto the last row), check (the mover's
// piece attacks the other king), capture (en passant included), or a plain
// move. The first that applies wins.
#include "chess/board.h"
#include "net/protocol.h"
#include "sound/cue.h"

Cue moveCue(const Board& before, WireMove move);
