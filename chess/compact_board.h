#pragma once
// Compact board of the computer player: one byte per square plus bit sets
// (bit row * 8 + column) per side and kind, with the material score kept up to
// date as moves are made.
//
// Moves come out in exactly the order of getValidMoves. Legality is decided by
// looking outward from the king instead of building the opponent's attack map per
// candidate. Both ask the same question, "does a non-king piece of the opponent
// reach the king's square": kings never attack, sliders and knights reach it as in
// chess, and a pawn reaches it only diagonally, since its forward steps need an
// empty square. A side without a king has no legal move. A move can only expose
// the king along the line through the square it leaves, so when the king is not
// attacked, only king moves and moves of pieces that stand first in a slider's line
// to the king need the full test.
#include <cstdint>
#include <initializer_list>

#include "chess/board.h"
#include "chess/steps.h"

namespace compact {

constexpr int STONE = 7;  // a kind outside EMPTY..PAWN: it blocks and can be taken, never moves, scores 0
constexpr int OTHER = 2;  // colour of team values other than BLACK and WHITE: never moves or attacks

// chessPieceScores as whole numbers (sums of them stay exact in float), STONE last.
constexpr int pieceValues[8] = {0, 5, 3, 3, 100, 9, 1, 0};

inline uint64_t bit(int sq) { return uint64_t(1) << sq; }
inline int lowest(uint64_t bits) { return __builtin_ctzll(bits); }
inline int highest(uint64_t bits) { return 63 - __builtin_clzll(bits); }

// Direction d of queenSteps runs toward higher square numbers for d = 0, 2, 4, 5.
constexpr bool risingDirection[8] = {true, false, true, false, true, true, false, false};
constexpr int nearest(int d, uint64_t bits) {
    return risingDirection[d] ? __builtin_ctzll(bits) : 63 - __builtin_clzll(bits);
}

struct Tables {
    uint64_t ray[8][64];  // squares from sq along queenSteps[d], sq excluded
    uint64_t knight[64];
    uint64_t king[64];
    uint64_t lines[64];         // the four rook rays together
    uint64_t diagonals[64];     // the four bishop rays together
    uint64_t pawnFrom[2][64];  // where a pawn of that side stands to capture onto the square
    int8_t knightTo[64][8];    // destinations on the board in knightSteps order
    int8_t knightCount[64];
    int8_t kingTo[64][8];  // destinations on the board in kingSteps order
    int8_t kingCount[64];
};

constexpr bool inside(int row, int col) { return row >= 0 && row < 8 && col >= 0 && col < 8; }

constexpr Tables makeTables() {
    Tables t{};
    for (int sq = 0; sq < 64; ++sq) {
        const int row = sq / 8, col = sq % 8;
        for (int d = 0; d < 8; ++d)
            for (int r = row + queenSteps[d].dr, c = col + queenSteps[d].dc; inside(r, c);
                 r += queenSteps[d].dr, c += queenSteps[d].dc)
                t.ray[d][sq] |= uint64_t(1) << (r * 8 + c);
        for (int d = 0; d < 4; ++d) {
            t.lines[sq] |= t.ray[d][sq];
            t.diagonals[sq] |= t.ray[d + 4][sq];
        }
        for (const Step& s : knightSteps) {
            const int r = row + s.dr, c = col + s.dc;
            if (!inside(r, c)) continue;
            t.knight[sq] |= uint64_t(1) << (r * 8 + c);
            t.knightTo[sq][t.knightCount[sq]++] = int8_t(r * 8 + c);
        }
        for (const Step& s : kingSteps) {
            const int r = row + s.dr, c = col + s.dc;
            if (!inside(r, c)) continue;
            t.king[sq] |= uint64_t(1) << (r * 8 + c);
            t.kingTo[sq][t.kingCount[sq]++] = int8_t(r * 8 + c);
        }
        for (int side = 0; side < 2; ++side)
            for (int dc : {-1, 1}) {
                const int r = row - pawnForward(side), c = col + dc;
                if (inside(r, c)) t.pawnFrom[side][sq] |= uint64_t(1) << (r * 8 + c);
            }
    }
    return t;
}

inline constexpr Tables tables = makeTables();

struct Position {
    uint8_t square[64];  // 0 when empty, else kind | colour << 3
    uint64_t byColour[3];
    uint64_t pieces[2][8];  // [BLACK or WHITE][kind]
    uint64_t occupied;
    int score;  // material from the searching side's view
    // Standard rules only (chess/standard_moves.h); classic keeps them as loaded.
    uint8_t castling = 0;   // CastlingRight bits of chess/castling.h
    int8_t enPassant = -1;  // square a pawn may take on en passant, -1 for none
};

inline int kindOf(uint8_t code) { return code & 7; }
inline int colourOf(uint8_t code) { return code >> 3; }

// What a piece adds to the score of the side `ai`.
inline int worth(uint8_t code, int ai) {
    const int value = pieceValues[kindOf(code)];
    return colourOf(code) == ai ? value : -value;
}

inline void load(Position& p, const Board& board, int ai) {
    p = Position{};
    for (int sq = 0; sq < 64; ++sq) {
        const ChessPiece& piece = board[sq];
        if (piece.kind == EMPTY) continue;
        const int kind = validKind(piece.kind) ? piece.kind : STONE;
        const int colour = piece.team == BLACK ? 0 : piece.team == WHITE ? 1 : OTHER;
        const uint8_t code = uint8_t(kind | colour << 3);
        p.square[sq] = code;
        p.byColour[colour] |= bit(sq);
        if (colour != OTHER) p.pieces[colour][kind] |= bit(sq);
        p.occupied |= bit(sq);
        p.score += worth(code, ai);
    }
}

inline void makeMove(Position& p, int from, int to, int ai) {
    const uint8_t mover = p.square[from];
    const uint8_t victim = p.square[to];
    const uint64_t f = bit(from), t = bit(to);
    if (victim) {
        const int vc = colourOf(victim);
        p.byColour[vc] ^= t;
        if (vc != OTHER) p.pieces[vc][kindOf(victim)] ^= t;
        p.score -= worth(victim, ai);
    }
    const int mc = colourOf(mover);
    p.byColour[mc] ^= f | t;
    p.pieces[mc][kindOf(mover)] ^= f | t;
    p.square[to] = mover;
    p.square[from] = 0;
    p.occupied = (p.occupied ^ f) | t;
}

// Whether a non-king piece of side's opponent reaches sq when the board is
// occupied as occ and the opponent's piece on `taken` (if any) is gone.
inline bool attacked(const Position& p, int side, int sq, uint64_t occ, uint64_t taken) {
    const int enemy = side ^ 1;
    const uint64_t* theirs = p.pieces[enemy];
    const uint64_t keep = ~taken;
    if ((tables.knight[sq] & theirs[KNIGHT] & keep) || (tables.pawnFrom[enemy][sq] & theirs[PAWN] & keep))
        return true;
    const uint64_t lines = (theirs[ROOK] | theirs[QUEEN]) & keep & tables.lines[sq];
    const uint64_t diagonals = (theirs[BISHOP] | theirs[QUEEN]) & keep & tables.diagonals[sq];
    for (int d = lines ? 0 : 4, end = diagonals ? 8 : 4; d < end; ++d) {
        const uint64_t sliders = (d < 4 ? lines : diagonals) & tables.ray[d][sq];
        if (sliders && (sliders & bit(nearest(d, tables.ray[d][sq] & occ)))) return true;
    }
    return false;
}

struct KingSafety {
    int king;  // first king square in index order, -1 when the side has none
    bool inCheck;
    uint64_t pinned;  // own pieces standing first in an enemy slider's line to the king
};

inline KingSafety kingSafety(const Position& p, int side) {
    KingSafety ks{-1, false, 0};
    const uint64_t kings = p.pieces[side][KING];
    if (!kings) return ks;
    const int k = ks.king = lowest(kings);
    const int enemy = side ^ 1;
    const uint64_t* theirs = p.pieces[enemy];
    ks.inCheck = (tables.knight[k] & theirs[KNIGHT]) || (tables.pawnFrom[enemy][k] & theirs[PAWN]);
    const uint64_t lines = (theirs[ROOK] | theirs[QUEEN]) & tables.lines[k];
    const uint64_t diagonals = (theirs[BISHOP] | theirs[QUEEN]) & tables.diagonals[k];
    for (int d = lines ? 0 : 4, end = diagonals ? 8 : 4; d < end; ++d) {
        const uint64_t sliders = (d < 4 ? lines : diagonals) & tables.ray[d][k];
        if (!sliders) continue;
        const uint64_t blockers = tables.ray[d][k] & p.occupied;
        const int first = nearest(d, blockers);
        if (sliders & bit(first)) {
            ks.inCheck = true;
        } else if (p.byColour[side] & bit(first)) {
            const uint64_t behind = blockers ^ bit(first);
            if (behind && (sliders & bit(nearest(d, behind)))) ks.pinned |= bit(first);
        }
    }
    return ks;
}

// Whether a piece that may expose its king (a king, a pinned piece, any piece
// while in check) may move from `from` to `to`.
inline bool keepsKingSafe(const Position& p, int side, const KingSafety& ks, int from, int to, int kind) {
    const uint64_t occ = (p.occupied & ~bit(from)) | bit(to);
    const int king = kind == KING ? lowest((p.pieces[side][KING] & ~bit(from)) | bit(to)) : ks.king;
    return !attacked(p, side, king, occ, bit(to));
}

inline bool needsKingTest(const KingSafety& ks, int from, int kind) {
    return kind == KING || ks.inCheck || (ks.pinned & bit(from));
}

inline bool legal(const Position& p, int side, const KingSafety& ks, int from, int to, int kind) {
    return !needsKingTest(ks, from, kind) || keepsKingSafe(p, side, ks, from, to, kind);
}

// The generators below hand each destination to `offer` in generator order and
// stop as soon as it returns true; they return whether it did.
template <int D, class Offer>
bool slideRay(const Position& p, int side, int from, Offer& offer) {
    uint64_t targets = tables.ray[D][from];
    const uint64_t blockers = targets & p.occupied;
    if (blockers) {
        const int stop = nearest(D, blockers);
        targets &= ~tables.ray[D][stop];
        if (p.byColour[side] & bit(stop)) targets ^= bit(stop);
    }
    while (targets) {
        const int to = risingDirection[D] ? lowest(targets) : highest(targets);
        targets ^= bit(to);
        if (offer(to)) return true;
    }
    return false;
}

template <class Offer>
bool slideLines(const Position& p, int side, int from, Offer& offer) {
    return slideRay<0>(p, side, from, offer) || slideRay<1>(p, side, from, offer) ||
           slideRay<2>(p, side, from, offer) || slideRay<3>(p, side, from, offer);
}

template <class Offer>
bool slideDiagonals(const Position& p, int side, int from, Offer& offer) {
    return slideRay<4>(p, side, from, offer) || slideRay<5>(p, side, from, offer) ||
           slideRay<6>(p, side, from, offer) || slideRay<7>(p, side, from, offer);
}

template <class Offer>
bool jump(const Position& p, int side, const int8_t* to, int count, Offer& offer) {
    for (int i = 0; i < count; ++i)
        if (!(p.byColour[side] & bit(to[i])) && offer(to[i])) return true;
    return false;
}

template <class Offer>
bool pawnSteps(const Position& p, int side, int from, Offer& offer) {
    const int forward = 8 * pawnForward(side);
    const int ahead = from + forward;
    if (ahead < 0 || ahead >= 64) return false;
    const int col = from & 7;
    const bool stepped = p.square[ahead] == 0;
    if (stepped && offer(ahead)) return true;
    if (col < 7 && (p.byColour[side ^ 1] | p.byColour[OTHER]) & bit(ahead + 1) && offer(ahead + 1)) return true;
    if (col > 0 && (p.byColour[side ^ 1] | p.byColour[OTHER]) & bit(ahead - 1) && offer(ahead - 1)) return true;
    return stepped && from / 8 == pawnStartRow(side) && p.square[ahead + forward] == 0 && offer(ahead + forward);
}

// Hands every legal move (from, to) of side to visit in enumeration order: squares
// 0..63, then generator order. Stops when visit returns true and returns whether it did.
template <class Visit>
bool forEachLegalMove(const Position& p, int side, const KingSafety& ks, Visit&& visit) {
    if (ks.king < 0) return false;
    for (uint64_t mine = p.byColour[side]; mine; mine &= mine - 1) {
        const int from = lowest(mine);
        const int kind = kindOf(p.square[from]);
        const bool test = needsKingTest(ks, from, kind);
        auto offer = [&](int to) { return (!test || keepsKingSafe(p, side, ks, from, to, kind)) && visit(from, to); };
        bool stopped = false;
        switch (kind) {
            case ROOK: stopped = slideLines(p, side, from, offer); break;
            case BISHOP: stopped = slideDiagonals(p, side, from, offer); break;
            case QUEEN:
                stopped = slideLines(p, side, from, offer) || slideDiagonals(p, side, from, offer);
                break;
            case KNIGHT: stopped = jump(p, side, tables.knightTo[from], tables.knightCount[from], offer); break;
            case KING: stopped = jump(p, side, tables.kingTo[from], tables.kingCount[from], offer); break;
            case PAWN: stopped = pawnSteps(p, side, from, offer); break;
            default: break;
        }
        if (stopped) return true;
    }
    return false;
}

template <class Visit>
bool forEachLegalMove(const Position& p, int side, Visit&& visit) {
    return forEachLegalMove(p, side, kingSafety(p, side), visit);
}

inline bool hasLegalMove(const Position& p, int side, const KingSafety& ks) {
    return forEachLegalMove(p, side, ks, [](int, int) { return true; });
}

// A cheap superset of the squares where side can take: the pawns' diagonal
// squares, the knights' and kings' squares, and the sliders' whole lines.
inline uint64_t captureReach(const Position& p, int side) {
    const uint64_t* mine = p.pieces[side];
    constexpr uint64_t notLeftColumn = ~0x0101010101010101ull, notRightColumn = ~0x8080808080808080ull;
    const uint64_t pawns = mine[PAWN];
    uint64_t reach = side == BLACK ? ((pawns & notRightColumn) << 9) | ((pawns & notLeftColumn) << 7)
                                   : ((pawns & notLeftColumn) >> 9) | ((pawns & notRightColumn) >> 7);
    for (uint64_t b = mine[KNIGHT]; b; b &= b - 1) reach |= tables.knight[lowest(b)];
    for (uint64_t b = mine[KING]; b; b &= b - 1) reach |= tables.king[lowest(b)];
    for (uint64_t b = mine[ROOK] | mine[QUEEN]; b; b &= b - 1) reach |= tables.lines[lowest(b)];
    for (uint64_t b = mine[BISHOP] | mine[QUEEN]; b; b &= b - 1) reach |= tables.diagonals[lowest(b)];
    return reach;
}

// Whether some legal move of side takes the piece on sq.
inline bool canTakeOn(const Position& p, int side, const KingSafety& ks, int sq) {
    const uint64_t* mine = p.pieces[side];
    auto anyLegal = [&](uint64_t froms, int kind) {
        for (; froms; froms &= froms - 1)
            if (legal(p, side, ks, lowest(froms), sq, kind)) return true;
        return false;
    };
    if (anyLegal(tables.pawnFrom[side][sq] & mine[PAWN], PAWN) ||
        anyLegal(tables.knight[sq] & mine[KNIGHT], KNIGHT) || anyLegal(tables.king[sq] & mine[KING], KING))
        return true;
    const uint64_t lines = (mine[ROOK] | mine[QUEEN]) & tables.lines[sq];
    const uint64_t diagonals = (mine[BISHOP] | mine[QUEEN]) & tables.diagonals[sq];
    for (int d = lines ? 0 : 4, end = diagonals ? 8 : 4; d < end; ++d) {
        const uint64_t sliders = (d < 4 ? lines : diagonals) & tables.ray[d][sq];
        if (!sliders) continue;
        const int from = nearest(d, tables.ray[d][sq] & p.occupied);
        if ((sliders & bit(from)) && legal(p, side, ks, from, sq, kindOf(p.square[from]))) return true;
    }
    return false;
}

}  // namespace compact
