#pragma once
// A move as the referee applied it, and the eight bytes a game keeps of it:
// a server of thousands of games holds every move of each.
#include <cstdint>

#include "chess/board.h"
#include "clock/time_control.h"

struct PlayedMove {
    int fromRow, fromCol, toRow, toCol;
    int promotion = EMPTY;  // the piece a pawn became, EMPTY for none
    Millis clockAfter = -1;  // a timed game: the mover's time left after the move, increment added
};

// The squares as row * 8 + column, the promotion's kind, and the clock in
// the 32 bits a clock frame gives it (-1: an untimed game).
struct PackedMove {
    uint8_t from;
    uint8_t to;
    uint8_t promotion;
    int32_t clockAfter;
};

inline PackedMove packMove(const PlayedMove& m) {
    return {uint8_t(m.fromRow * 8 + m.fromCol), uint8_t(m.toRow * 8 + m.toCol), uint8_t(m.promotion),
            int32_t(m.clockAfter)};
}

inline PlayedMove unpackMove(const PackedMove& m) {
    return {m.from / 8, m.from % 8, m.to / 8, m.to % 8, m.promotion, m.clockAfter};
}
