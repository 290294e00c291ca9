#pragma once
// The engine's move generator: the legal moves of a side on the compact board
// in a list the search can sort, all of them or the captures only. It finds
// the same moves as compact::forEachLegalMove (in another order) and uses its
// legality test.
#include <cstdint>

#include "chess/attacks.h"
#include "chess/compact_board.h"

namespace engine {

struct ScoredMove {
    uint8_t from, to;
    uint8_t promotion;  // EMPTY, or the piece a pawn becomes (standard rules)
    int score;          // ordering key, set by the search
};

struct MoveList {
    ScoredMove moves[256];  // no position of either rule set has more legal moves
    int count = 0;
    void add(int from, int to, int promotion = EMPTY) {
        moves[count++] = ScoredMove{uint8_t(from), uint8_t(to), uint8_t(promotion), 0};
    }
};

inline void addPawnMoves(const compact::Position& p, int side, const compact::KingSafety& ks, int from,
                         bool capturesOnly, MoveList& list) {
    const uint64_t targets = p.occupied & ~p.byColour[side];
    for (uint64_t b = pawnAttacks(side, from) & targets; b; b &= b - 1)
        if (compact::legal(p, side, ks, from, compact::lowest(b), PAWN)) list.add(from, compact::lowest(b));
    if (capturesOnly) return;
    const int forward = 8 * pawnForward(side);
    const int ahead = from + forward;
    if (ahead < 0 || ahead >= 64 || p.square[ahead]) return;
    if (compact::legal(p, side, ks, from, ahead, PAWN)) list.add(from, ahead);
    const int twoAhead = ahead + forward;
    if (from / 8 == pawnStartRow(side) && !p.square[twoAhead] && compact::legal(p, side, ks, from, twoAhead, PAWN))
        list.add(from, twoAhead);
}

// Appends side's legal moves (or legal captures) to list. A side without a
// king has none.
inline void generateMoves(const compact::Position& p, int side, const compact::KingSafety& ks, bool capturesOnly,
                          MoveList& list) {
    if (ks.king < 0) return;
    const uint64_t own = p.byColour[side];
    const uint64_t allowed = capturesOnly ? p.occupied & ~own : ~own;
    for (uint64_t mine = own; mine; mine &= mine - 1) {
        const int from = compact::lowest(mine);
        const int kind = compact::kindOf(p.square[from]);
        if (kind == PAWN) {
            addPawnMoves(p, side, ks, from, capturesOnly, list);
            continue;
        }
        for (uint64_t b = attacksOf(kind, side, from, p.occupied) & allowed; b; b &= b - 1)
            if (compact::legal(p, side, ks, from, compact::lowest(b), kind)) list.add(from, compact::lowest(b));
    }
}

}  // namespace engine
