// Static evaluation: material, piece-square tables, mobility, king safety and
// pawn structure, each kept as a middlegame and an endgame score and blended by
// how much material other than pawns is left.
//
// What these rules change against the usual weights: a pawn is never promoted,
// so it gains little by advancing and one on its last row is a dead blocker
// worth a fraction of a pawn; a passed pawn is worth little more than another.
// Without castling the king stays behind its own pawns in the middlegame. A
// king never attacks, but it may take, so in the endgame it is still a fighter
// and the side ahead in material drives the other king to the edge (mop-up),
// which is how a won ending here ends: by mate with the pieces.
//
// Standard games add the terms of promotion and castling
// (chess/standard_evaluation.h) to these; the weights above stay the classic
// rules' and value classic games alone.
#include "chess/evaluation.h"

#include <algorithm>
#include <cstdlib>

#include "chess/attacks.h"
#include "chess/standard_evaluation.h"

namespace engine {
namespace {

using compact::Position;
using compact::lowest;

struct Score {
    int mg = 0, eg = 0;
    void add(int m, int e) {
        mg += m;
        eg += e;
    }
};

// Tables for WHITE as the board is written: the first line is row 0, WHITE's
// last row; BLACK reads them mirrored.
constexpr int pawnMg[64] = {
    -60, -60, -60, -60, -60, -60, -60, -60,  //
    20,  20,  20,  25,  25,  20,  20,  20,   //
    10,  10,  15,  25,  25,  15,  10,  10,   //
    5,   5,   10,  20,  20,  10,  5,   5,    //
    0,   0,   5,   15,  15,  5,   0,   0,    //
    5,   0,   0,   5,   5,   0,   0,   5,    //
    0,   0,   0,   -10, -10, 0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,
};
constexpr int pawnEg[64] = {
    -60, -60, -60, -60, -60, -60, -60, -60,  //
    15,  15,  15,  15,  15,  15,  15,  15,   //
    12,  12,  12,  12,  12,  12,  12,  12,   //
    8,   8,   8,   8,   8,   8,   8,   8,    //
    4,   4,   4,   4,   4,   4,   4,   4,    //
    2,   2,   2,   2,   2,   2,   2,   2,    //
    0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,
};
constexpr int knightTable[64] = {
    -50, -40, -30, -30, -30, -30, -40, -50,  //
    -40, -20, 0,   0,   0,   0,   -20, -40,  //
    -30, 0,   10,  15,  15,  10,  0,   -30,  //
    -30, 5,   15,  20,  20,  15,  5,   -30,  //
    -30, 0,   15,  20,  20,  15,  0,   -30,  //
    -30, 5,   10,  15,  15,  10,  5,   -30,  //
    -40, -20, 0,   5,   5,   0,   -20, -40,  //
    -50, -40, -30, -30, -30, -30, -40, -50,
};
constexpr int bishopTable[64] = {
    -20, -10, -10, -10, -10, -10, -10, -20,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 5,   5,   10,  10,  5,   5,   -10,  //
    -10, 0,   10,  10,  10,  10,  0,   -10,  //
    -10, 10,  10,  10,  10,  10,  10,  -10,  //
    -10, 5,   0,   0,   0,   0,   5,   -10,  //
    -20, -10, -10, -10, -10, -10, -10, -20,
};
constexpr int rookTable[64] = {
    0,  0,  0,  0,  0,  0,  0,  0,   //
    5,  10, 10, 10, 10, 10, 10, 5,   //
    -5, 0,  0,  0,  0,  0,  0,  -5,  //
    -5, 0,  0,  0,  0,  0,  0,  -5,  //
    -5, 0,  0,  0,  0,  0,  0,  -5,  //
    -5, 0,  0,  0,  0,  0,  0,  -5,  //
    -5, 0,  0,  0,  0,  0,  0,  -5,  //
    0,  0,  0,  5,  5,  0,  0,  0,
};
constexpr int queenTable[64] = {
    -20, -10, -10, -5, -5, -10, -10, -20,  //
    -10, 0,   0,   0,  0,  0,   0,   -10,  //
    -10, 0,   5,   5,  5,  5,   0,   -10,  //
    -5,  0,   5,   5,  5,  5,   0,   -5,   //
    0,   0,   5,   5,  5,  5,   0,   -5,   //
    -10, 5,   5,   5,  5,  5,   0,   -10,  //
    -10, 0,   5,   0,  0,  0,   0,   -10,  //
    -20, -10, -10, -5, -5, -10, -10, -20,
};
constexpr int kingMg[64] = {
    -30, -40, -40, -50, -50, -40, -40, -30,  //
    -30, -40, -40, -50, -50, -40, -40, -30,  //
    -30, -40, -40, -50, -50, -40, -40, -30,  //
    -30, -40, -40, -50, -50, -40, -40, -30,  //
    -20, -30, -30, -40, -40, -30, -30, -20,  //
    -10, -20, -20, -20, -20, -20, -20, -10,  //
    20,  20,  0,   0,   0,   0,   20,  20,   //
    20,  30,  10,  0,   0,   10,  30,  20,
};
constexpr int kingEg[64] = {
    -50, -40, -30, -20, -20, -30, -40, -50,  //
    -30, -20, -10, 0,   0,   -10, -20, -30,  //
    -30, -10, 20,  30,  30,  20,  -10, -30,  //
    -30, -10, 30,  40,  40,  30,  -10, -30,  //
    -30, -10, 30,  40,  40,  30,  -10, -30,  //
    -30, -10, 20,  30,  30,  20,  -10, -30,  //
    -30, -30, 0,   0,   0,   0,   -30, -30,  //
    -50, -30, -30, -30, -30, -30, -30, -50,
};

struct PieceTables {
    const int* mg;
    const int* eg;
};
constexpr PieceTables pieceTables[8] = {
    {nullptr, nullptr}, {rookTable, rookTable},   {knightTable, knightTable}, {bishopTable, bishopTable},
    {kingMg, kingEg},   {queenTable, queenTable}, {pawnMg, pawnEg},           {nullptr, nullptr},
};

// Weight per reachable square and the count of squares that scores 0.
struct MobilityWeight {
    int mg, eg, typical;
};
constexpr MobilityWeight mobilityWeights[8] = {
    {0, 0, 0}, {2, 4, 7}, {4, 4, 4}, {5, 5, 6}, {0, 0, 0}, {1, 2, 13}, {0, 0, 0}, {0, 0, 0},
};

// Attack units a piece brings per square of the king's zone it reaches.
constexpr int kingAttackWeight[8] = {0, 3, 2, 2, 0, 5, 0, 0};
constexpr int MAX_KING_DANGER = 500;

// Phase: the non-pawn material left, from PHASE_TOTAL (all of it) down to 0.
constexpr int phaseWeight[8] = {0, 2, 1, 1, 0, 4, 0, 0};
constexpr int PHASE_TOTAL = 24;

constexpr int TEMPO = 10;
constexpr int MAX_EVALUATION = 20000;
constexpr int DRAWISH_LEAD = materialValue[QUEEN] - materialValue[ROOK];
constexpr int BISHOP_PAIR_MG = 30, BISHOP_PAIR_EG = 50;
constexpr uint64_t FILE_A = 0x0101010101010101ull;

int relativeRow(int colour, int sq) { return colour == BLACK ? sq / 8 : 7 - sq / 8; }
int tableIndex(int colour, int sq) { return colour == WHITE ? sq : sq ^ 56; }
uint64_t lastRow(int colour) { return colour == BLACK ? 0xff00000000000000ull : 0xffull; }

int phaseOf(const Position& p) {
    int phase = 0;
    for (int c = 0; c < 2; ++c)
        for (int kind = ROOK; kind <= QUEEN; ++kind)
            phase += phaseWeight[kind] * __builtin_popcountll(p.pieces[c][kind]);
    return phase < PHASE_TOTAL ? phase : PHASE_TOTAL;
}

void materialAndPlacement(const Position& p, int c, Score& s) {
    for (int kind = ROOK; kind <= PAWN; ++kind) {
        const PieceTables& t = pieceTables[kind];
        for (uint64_t b = p.pieces[c][kind]; b; b &= b - 1) {
            const int i = tableIndex(c, lowest(b));
            s.add(materialValue[kind] + t.mg[i], materialValue[kind] + t.eg[i]);
        }
    }
    if (__builtin_popcountll(p.pieces[c][BISHOP]) >= 2) s.add(BISHOP_PAIR_MG, BISHOP_PAIR_EG);
}

// Mobility of c's pieces, and the attack units they bring against the enemy king's zone.
int mobilityAndKingAttack(const Position& p, int c, Score& s) {
    const int enemy = c ^ 1;
    const uint64_t area = ~p.byColour[c] & ~pawnAttackSet(enemy, p.pieces[enemy][PAWN]);
    const uint64_t kings = p.pieces[enemy][KING];
    const uint64_t zone = kings ? compact::tables.king[lowest(kings)] | kings : 0;
    int units = 0, attackers = 0;
    for (int kind : {KNIGHT, BISHOP, ROOK, QUEEN}) {
        const MobilityWeight& w = mobilityWeights[kind];
        for (uint64_t b = p.pieces[c][kind]; b; b &= b - 1) {
            const uint64_t reach = attacksOf(kind, c, lowest(b), p.occupied);
            const int n = __builtin_popcountll(reach & area) - w.typical;
            s.add(w.mg * n, w.eg * n);
            const int hits = __builtin_popcountll(reach & zone);
            if (hits) {
                units += kingAttackWeight[kind] * hits;
                ++attackers;
            }
        }
    }
    return attackers >= 2 ? units : 0;
}

// c's pawns in front of its king on its own two back rows.
void pawnShield(const Position& p, int c, Score& s) {
    const uint64_t kings = p.pieces[c][KING];
    if (!kings) return;
    const int k = lowest(kings);
    if (relativeRow(c, k) > 1) {
        s.add(-20, 0);
        return;
    }
    const int forward = 8 * pawnForward(c);
    for (int col = k % 8 - 1; col <= k % 8 + 1; ++col) {
        if (col < 0 || col > 7) continue;
        const int one = k - k % 8 + col + forward, two = one + forward;
        if (p.pieces[c][PAWN] & compact::bit(one))
            s.add(12, 0);
        else if (p.pieces[c][PAWN] & compact::bit(two))
            s.add(6, 0);
        else
            s.add(-12, 0);
    }
}

// Doubled, isolated and passed pawns; rooks on open and half-open columns. A
// pawn on its last row is left out: it can neither move nor take.
void pawnStructure(const Position& p, int c, Score& s) {
    const int enemy = c ^ 1;
    const uint64_t mine = p.pieces[c][PAWN] & ~lastRow(c);
    const uint64_t theirs = p.pieces[enemy][PAWN] & ~lastRow(enemy);
    static constexpr int passedMg[8] = {0, 0, 5, 8, 12, 16, 20, 0};
    static constexpr int passedEg[8] = {0, 0, 5, 10, 15, 20, 25, 0};
    for (int col = 0; col < 8; ++col) {
        const uint64_t file = FILE_A << col;
        const int count = __builtin_popcountll(mine & file);
        if (count > 1) s.add(-10 * (count - 1), -20 * (count - 1));
        const uint64_t neighbours = (col > 0 ? file >> 1 : 0) | (col < 7 ? file << 1 : 0);
        if (count && !(mine & neighbours)) s.add(-10 * count, -15 * count);
        for (uint64_t b = p.pieces[c][ROOK] & file; b; b &= b - 1) {
            if (!(mine & file)) s.add(theirs & file ? 10 : 20, theirs & file ? 5 : 10);
        }
    }
    for (uint64_t b = mine; b; b &= b - 1) {
        const int sq = lowest(b), col = sq % 8;
        uint64_t ahead = 0;
        for (int sq2 = sq + 8 * pawnForward(c); sq2 >= 0 && sq2 < 64; sq2 += 8 * pawnForward(c))
            ahead |= compact::bit(sq2) | (col > 0 ? compact::bit(sq2 - 1) : 0) | (col < 7 ? compact::bit(sq2 + 1) : 0);
        if (!(theirs & ahead)) {
            const int r = relativeRow(c, sq);
            s.add(passedMg[r], passedEg[r]);
        }
    }
}

int nonPawnMaterial(const Position& p, int c) {
    int m = 0;
    for (int kind = ROOK; kind <= QUEEN; ++kind) m += materialValue[kind] * __builtin_popcountll(p.pieces[c][kind]);
    return m;
}

int centreDistance(int sq) { return (std::abs(2 * (sq % 8) - 7) + std::abs(2 * (sq / 8) - 7) - 2) / 2; }

// For the side ahead by at least a minor piece: the other king near the edge,
// and the kings near each other, so that a mate can be found.
int mopUp(const Position& p, int strong) {
    const uint64_t strongKing = p.pieces[strong][KING], weakKing = p.pieces[strong ^ 1][KING];
    if (!strongKing || !weakKing) return 0;
    const int s = lowest(strongKing), w = lowest(weakKing);
    const int distance = std::abs(s % 8 - w % 8) + std::abs(s / 8 - w / 8);
    return 10 * centreDistance(w) + 4 * (14 - distance);
}

}  // namespace

int evaluate(const Position& p, int sideToMove, bool standardRules) {
    Score side[2];
    int danger[2] = {0, 0};  // attack units against each side's king
    for (int c = 0; c < 2; ++c) {
        materialAndPlacement(p, c, side[c]);
        danger[c ^ 1] = mobilityAndKingAttack(p, c, side[c]);
        pawnShield(p, c, side[c]);
        pawnStructure(p, c, side[c]);
    }
    for (int c = 0; c < 2; ++c) {
        const int penalty = danger[c] * danger[c] / 2;
        side[c].add(-(penalty < MAX_KING_DANGER ? penalty : MAX_KING_DANGER), 0);
    }
    const int phase = phaseOf(p);
    int mg = side[WHITE].mg - side[BLACK].mg, eg = side[WHITE].eg - side[BLACK].eg;
    if (standardRules) {
        const PhasedScore terms = standardTerms(p);
        mg += terms.mg;
        eg += terms.eg;
    }
    int white = (mg * phase + eg * (PHASE_TOTAL - phase)) / PHASE_TOTAL;
    if (standardRules) white += unstoppablePawn(p, sideToMove);

    const int material[2] = {nonPawnMaterial(p, BLACK), nonPawnMaterial(p, WHITE)};
    const int strong = material[WHITE] >= material[BLACK] ? WHITE : BLACK;
    const int lead = material[strong] - material[strong ^ 1];
    if (lead >= materialValue[KNIGHT] && phase <= PHASE_TOTAL / 2) {
        const int bonus = mopUp(p, strong) * (PHASE_TOTAL - phase) / PHASE_TOTAL;
        white += strong == WHITE ? bonus : -bonus;
    }
    // Without pawns, less than a queen against a rook is seldom enough to mate.
    const int leader = white >= 0 ? WHITE : BLACK;
    if (!p.pieces[leader][PAWN] && material[leader] - material[leader ^ 1] < DRAWISH_LEAD) white /= 4;

    // Far from any real game, but a board of queens must not read as a mate.
    white = std::clamp(white, -MAX_EVALUATION, MAX_EVALUATION);
    return (sideToMove == WHITE ? white : -white) + TEMPO;
}

int materialBalance(const Position& p, int sideToMove) {
    int balance = 0;
    for (int kind = 0; kind < 8; ++kind)
        balance += materialValue[kind] * (__builtin_popcountll(p.pieces[sideToMove][kind]) -
                                          __builtin_popcountll(p.pieces[sideToMove ^ 1][kind]));
    return balance;
}

bool insufficientMaterial(const Position& p) {
    for (int c = 0; c < 2; ++c)
        if (p.pieces[c][PAWN] | p.pieces[c][ROOK] | p.pieces[c][QUEEN] | p.pieces[c][compact::STONE]) return false;
    if (p.byColour[compact::OTHER]) return false;
    const int knights = __builtin_popcountll(p.pieces[0][KNIGHT] | p.pieces[1][KNIGHT]);
    const uint64_t bishops = p.pieces[0][BISHOP] | p.pieces[1][BISHOP];
    constexpr uint64_t oddSquares = 0x55aa55aa55aa55aaull;  // (row + column) odd
    if (knights > 0) return knights == 1 && !bishops;
    return !(bishops & oddSquares) || !(bishops & ~oddSquares);
}

}  // namespace engine
