#pragma once
// The legal move generator of the standard rules on the compact board, for
// the rules (chess/position.h), perft and the engine's search.
//
// It generates legal moves directly instead of trying each one: the pieces
// giving check and the pinned pieces are found first by looking outward from
// the king, then every piece moves only to squares that block or take the
// checker and, when pinned, stay on the line of the pin. The king tests each
// destination with itself lifted off the board, so it cannot step back along
// a slider's line. Only en passant, which takes a piece off a second square,
// gets the full test after the move. Kings attack their neighbours here.
//
// Moves go to a sink: sink.moves(from, targets) for a set of plain moves
// (castling and en passant included) and sink.promotion(from, to, queenOnly)
// for each promotion square; so perft can count a whole set at once.
#include <cstdint>

#include "chess/attacks.h"
#include "chess/castling.h"
#include "chess/compact_board.h"

namespace standard {

using compact::bit;
using compact::lowest;
using compact::Position;

struct LineTables {
    uint64_t line[64][64];     // the whole line through both squares, when they share one
    uint64_t between[64][64];  // the squares strictly between them on that line
};

constexpr LineTables makeLineTables() {
    constexpr int opposite[8] = {1, 0, 3, 2, 6, 7, 4, 5};
    LineTables t{};
    for (int a = 0; a < 64; ++a)
        for (int d = 0; d < 8; ++d) {
            const uint64_t whole = compact::tables.ray[d][a] | compact::tables.ray[opposite[d]][a] | squareBit(a);
            uint64_t walked = 0;
            for (int r = a / 8 + queenSteps[d].dr, c = a % 8 + queenSteps[d].dc; compact::inside(r, c);
                 r += queenSteps[d].dr, c += queenSteps[d].dc) {
                t.line[a][r * 8 + c] = whole;
                t.between[a][r * 8 + c] = walked;
                walked |= squareBit(r * 8 + c);
            }
        }
    return t;
}

inline constexpr LineTables lineTables = makeLineTables();

// Whether a piece of `by` attacks sq with the board occupied as occ, leaving
// out the pieces on `removed`.
inline bool attackedBy(const Position& p, int by, int sq, uint64_t occ, uint64_t removed = 0) {
    const uint64_t* them = p.pieces[by];
    const uint64_t keep = ~removed;
    if ((compact::tables.knight[sq] & them[KNIGHT] & keep) || (compact::tables.pawnFrom[by][sq] & them[PAWN] & keep) ||
        (compact::tables.king[sq] & them[KING]))
        return true;
    const uint64_t lines = (them[ROOK] | them[QUEEN]) & keep & compact::tables.lines[sq];
    const uint64_t diagonals = (them[BISHOP] | them[QUEEN]) & keep & compact::tables.diagonals[sq];
    return (lines && (engine::lineAttacks(sq, occ) & lines)) ||
           (diagonals && (engine::diagonalAttacks(sq, occ) & diagonals));
}

inline bool promotesOn(int side, int to) { return to / 8 == (side == WHITE ? 0 : 7); }

inline bool inCheck(const Position& p, int side) {
    const uint64_t kings = p.pieces[side][KING];
    return !kings || attackedBy(p, side ^ 1, lowest(kings), p.occupied);
}

// Every legal move of side (or, with capturesOnly, its captures and its
// promotions to a queen) to sink. A side without a king has none.
template <class Sink>
void generate(const Position& p, int side, bool capturesOnly, Sink& sink) {
    const uint64_t kings = p.pieces[side][KING];
    if (!kings) return;
    const int k = lowest(kings);
    const int enemy = side ^ 1;
    const uint64_t* mine = p.pieces[side];
    const uint64_t* them = p.pieces[enemy];
    const uint64_t own = p.byColour[side], occ = p.occupied;
    const uint64_t targets = capturesOnly ? occ & ~own : ~own;

    uint64_t checkers = (compact::tables.knight[k] & them[KNIGHT]) | (compact::tables.pawnFrom[enemy][k] & them[PAWN]);
    uint64_t pinned = 0;
    uint64_t snipers = (compact::tables.lines[k] & (them[ROOK] | them[QUEEN])) |
                       (compact::tables.diagonals[k] & (them[BISHOP] | them[QUEEN]));
    for (; snipers; snipers &= snipers - 1) {
        const int s = lowest(snipers);
        const uint64_t blockers = lineTables.between[k][s] & occ;
        if (!blockers)
            checkers |= bit(s);
        else if (!(blockers & (blockers - 1)) && (blockers & own))
            pinned |= blockers;
    }

    uint64_t kingTargets = 0;
    const uint64_t withoutKing = occ ^ bit(k);
    for (uint64_t b = compact::tables.king[k] & targets; b; b &= b - 1)
        if (!attackedBy(p, enemy, lowest(b), withoutKing)) kingTargets |= bit(lowest(b));
    if (!capturesOnly && !checkers)
        for (const Castling& c : castlings)
            if ((p.castling & c.right) && c.team == side && k == c.kingFrom && !(occ & c.mustBeEmpty) &&
                (mine[ROOK] & bit(c.rookFrom)) && !attackedBy(p, enemy, lowest(c.kingPath), occ) &&
                !attackedBy(p, enemy, compact::highest(c.kingPath), occ))
                kingTargets |= bit(c.kingTo);
    if (kingTargets) sink.moves(k, kingTargets);
    if (checkers & (checkers - 1)) return;  // double check: only the king moves

    const uint64_t evasion = checkers ? lineTables.between[k][lowest(checkers)] | checkers : ~uint64_t(0);
    auto pinLine = [&](int from) { return pinned & bit(from) ? lineTables.line[k][from] : ~uint64_t(0); };

    for (uint64_t b = mine[KNIGHT] & ~pinned; b; b &= b - 1) {
        const int from = lowest(b);
        if (const uint64_t t = compact::tables.knight[from] & targets & evasion) sink.moves(from, t);
    }
    for (uint64_t b = mine[BISHOP] | mine[QUEEN]; b; b &= b - 1) {
        const int from = lowest(b);
        if (const uint64_t t = engine::diagonalAttacks(from, occ) & targets & evasion & pinLine(from))
            sink.moves(from, t);
    }
    for (uint64_t b = mine[ROOK] | mine[QUEEN]; b; b &= b - 1) {
        const int from = lowest(b);
        if (const uint64_t t = engine::lineAttacks(from, occ) & targets & evasion & pinLine(from)) sink.moves(from, t);
    }

    const int forward = 8 * pawnForward(side);
    for (uint64_t b = mine[PAWN]; b; b &= b - 1) {
        const int from = lowest(b);
        const int ahead = from + forward;
        if (ahead < 0 || ahead >= 64) continue;  // never in a standard position
        const bool promoting = promotesOn(side, ahead);
        uint64_t t = engine::pawnAttacks(side, from) & p.byColour[enemy];
        if (!(occ & bit(ahead)) && (!capturesOnly || promoting)) {
            t |= bit(ahead);
            if (!capturesOnly && from / 8 == pawnStartRow(side) && !(occ & bit(ahead + forward)))
                t |= bit(ahead + forward);
        }
        t &= evasion & pinLine(from);
        if (promoting) {
            for (; t; t &= t - 1) sink.promotion(from, lowest(t), capturesOnly);
            continue;
        }
        if (t) sink.moves(from, t);
        const int ep = p.enPassant;
        if (ep >= 0 && (engine::pawnAttacks(side, from) & bit(ep))) {
            const int taken = ep - forward;
            const uint64_t after = (occ ^ bit(from) ^ bit(taken)) | bit(ep);
            if (!attackedBy(p, enemy, k, after, bit(taken))) sink.moves(from, bit(ep));
        }
    }
}

// Counts the moves (a promotion square counts once per piece).
struct CountSink {
    uint64_t count = 0;
    void moves(int, uint64_t targets) { count += uint64_t(__builtin_popcountll(targets)); }
    void promotion(int, int, bool queenOnly) { count += queenOnly ? 1 : 4; }
};

struct FastMove {
    uint8_t from, to, promotion;  // promotion: EMPTY or the new kind
};

// The order a promotion's pieces are listed in.
constexpr int promotionKinds[4] = {QUEEN, ROOK, BISHOP, KNIGHT};

struct FastMoveList {
    FastMove moves[256];  // no legal position has more than 218 moves
    int count = 0;
    void moves_(int from, int to, int promotion) {
        moves[count++] = FastMove{uint8_t(from), uint8_t(to), uint8_t(promotion)};
    }
};

struct ListSink {
    FastMoveList& list;
    void moves(int from, uint64_t targets) {
        for (; targets; targets &= targets - 1) list.moves_(from, lowest(targets), EMPTY);
    }
    void promotion(int from, int to, bool queenOnly) {
        for (int kind : promotionKinds) {
            list.moves_(from, to, kind);
            if (queenOnly) break;
        }
    }
};

inline void legalMoves(const Position& p, int side, bool capturesOnly, FastMoveList& list) {
    ListSink sink{list};
    generate(p, side, capturesOnly, sink);
}

inline uint64_t legalMoveCount(const Position& p, int side) {
    CountSink sink;
    generate(p, side, false, sink);
    return sink.count;
}

inline void removePiece(Position& p, int sq, int ai) {
    const uint8_t code = p.square[sq];
    const int colour = compact::colourOf(code);
    p.byColour[colour] ^= bit(sq);
    if (colour != compact::OTHER) p.pieces[colour][compact::kindOf(code)] ^= bit(sq);
    p.occupied ^= bit(sq);
    p.square[sq] = 0;
    p.score -= compact::worth(code, ai);
}

// Plays a legal move: the rook of a castling, the pawn taken en passant, the
// promoted piece, the castling rights and the en passant square. The en passant
// square is set only when an enemy pawn stands ready to take there.
inline void makeMove(Position& p, int from, int to, int promotion, int ai) {
    const uint8_t mover = p.square[from];
    const int side = compact::colourOf(mover), kind = compact::kindOf(mover);
    const int ep = p.enPassant;
    p.enPassant = -1;
    if (kind == PAWN && to == ep) removePiece(p, to - 8 * pawnForward(side), ai);
    compact::makeMove(p, from, to, ai);
    if (kind == PAWN) {
        if (promotion != EMPTY) {
            const uint8_t promoted = uint8_t(promotion | side << 3);
            p.pieces[side][PAWN] ^= bit(to);
            p.pieces[side][promotion] |= bit(to);
            p.square[to] = promoted;
            p.score += compact::worth(promoted, ai) - compact::worth(mover, ai);
        } else if (to - from == 16 || from - to == 16) {
            const int passed = (from + to) / 2;
            if (compact::tables.pawnFrom[side ^ 1][passed] & p.pieces[side ^ 1][PAWN]) p.enPassant = int8_t(passed);
        }
    } else if (kind == KING) {
        if (const Castling* c = castlingOf(from, to)) compact::makeMove(p, c->rookFrom, c->rookTo, ai);
    }
    p.castling &= rightsKeptAfterTouching(from) & rightsKeptAfterTouching(to);
}

// Leaf count of the legal-move tree; the last ply is counted, not played.
inline uint64_t perft(const Position& p, int side, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return legalMoveCount(p, side);
    FastMoveList list;
    legalMoves(p, side, false, list);
    uint64_t total = 0;
    for (int i = 0; i < list.count; ++i) {
        Position child = p;
        makeMove(child, list.moves[i].from, list.moves[i].to, list.moves[i].promotion, BLACK);
        total += perft(child, side ^ 1, depth - 1);
    }
    return total;
}

}  // namespace standard
