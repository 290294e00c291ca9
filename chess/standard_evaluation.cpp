// What promotion and castling are worth. A passed pawn grows with every rank
// it advances, much more in the endgame, and more still when its path is free,
// its own king is near the square in front and the other king far; a rook
// stands best behind it. A pawn the other king cannot catch in a race against
// a bare king with pawns is nearly a queen. In the middlegame the king wants to
// castle: while it has not, the rights it keeps count, and a king left in the
// middle without them, or behind open files, pays for it.
#include "chess/standard_evaluation.h"

#include <algorithm>
#include <cstdlib>

#include "chess/attacks.h"
#include "chess/castling.h"

namespace engine {
namespace {

using compact::bit;
using compact::lowest;
using compact::Position;

constexpr uint64_t FILE_A = 0x0101010101010101ull;

// By rank from the pawn's own side (1: its first move not made, 6: one step from queening).
constexpr int passedMg[8] = {0, 0, 5, 10, 25, 45, 75, 0};
constexpr int passedEg[8] = {0, 5, 10, 20, 40, 75, 120, 0};
constexpr int ROOK_BEHIND_PASSER_MG = 10, ROOK_BEHIND_PASSER_EG = 25;
constexpr int ROOK_ON_SEVENTH_MG = 20, ROOK_ON_SEVENTH_EG = 30;
constexpr int CASTLING_RIGHT_MG = 8, STUCK_KING_MG = 30;
constexpr int HALF_OPEN_BY_KING_MG = 15, OPEN_BY_KING_MG = 10;
// Worth of a pawn that queens unopposed, on top of its rank: with it a pawn
// one step from queening stays well below a queen, so that it queens.
constexpr int UNSTOPPABLE = 250;

int relativeRow(int colour, int sq) { return colour == BLACK ? sq / 8 : 7 - sq / 8; }
int distance(int a, int b) { return std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8)); }
uint64_t fileOf(int sq) { return FILE_A << (sq % 8); }
uint64_t besideFiles(int sq) {
    const int col = sq % 8;
    return (col > 0 ? FILE_A << (col - 1) : 0) | (col < 7 ? FILE_A << (col + 1) : 0);
}

// The rows ahead of sq for a pawn of colour, the row of sq left out.
uint64_t rowsAhead(int colour, int sq) {
    const int row = sq / 8;
    if (colour == WHITE) return row == 0 ? 0 : ~0ull >> (64 - 8 * row);
    return row == 7 ? 0 : ~0ull << (8 * (row + 1));
}

bool isPassed(const Position& p, int c, int sq) {
    return !(p.pieces[c ^ 1][PAWN] & rowsAhead(c, sq) & (fileOf(sq) | besideFiles(sq)));
}

int kingSquare(const Position& p, int c) { return p.pieces[c][KING] ? lowest(p.pieces[c][KING]) : -1; }

void passedPawn(const Position& p, int c, int sq, PhasedScore& s) {
    const int r = relativeRow(c, sq);
    const int front = sq + 8 * pawnForward(c);
    const uint64_t path = rowsAhead(c, sq) & fileOf(sq);
    int mg = passedMg[r], eg = passedEg[r];
    if (p.occupied & bit(front)) {
        mg /= 2;
        eg /= 2;
    } else if (!(p.occupied & path)) {
        eg += passedEg[r] / 3;
    }
    const int own = kingSquare(p, c), enemy = kingSquare(p, c ^ 1);
    if (r >= 3 && own >= 0 && enemy >= 0) {
        const int weight = 5 * r - 13;
        eg += (std::min(distance(enemy, front), 5) * 5 - std::min(distance(own, front), 5) * 2) * weight / 2;
    }
    const uint64_t behind = lineAttacks(sq, p.occupied) & fileOf(sq) & rowsAhead(c ^ 1, sq);
    if (behind & p.pieces[c][ROOK]) {
        mg += ROOK_BEHIND_PASSER_MG;
        eg += ROOK_BEHIND_PASSER_EG;
    }
    s.mg += mg;
    s.eg += eg;
}

void rooksOnSeventh(const Position& p, int c, PhasedScore& s) {
    const int enemyKing = kingSquare(p, c ^ 1);
    for (uint64_t b = p.pieces[c][ROOK]; b; b &= b - 1) {
        const int sq = lowest(b);
        if (relativeRow(c, sq) != 6) continue;
        const uint64_t row = 0xffull << (sq / 8 * 8);
        if ((enemyKing >= 0 && relativeRow(c, enemyKing) == 7) || (p.pieces[c ^ 1][PAWN] & row)) {
            s.mg += ROOK_ON_SEVENTH_MG;
            s.eg += ROOK_ON_SEVENTH_EG;
        }
    }
}

void kingShelter(const Position& p, int c, PhasedScore& s) {
    const int k = kingSquare(p, c);
    if (k < 0) return;
    const int home = c == WHITE ? 60 : 4;
    uint8_t rights = 0;
    for (const Castling& castling : castlings)
        if (castling.team == c && (p.castling & castling.right)) ++rights;
    if (k == home) s.mg += rights ? CASTLING_RIGHT_MG * rights : -STUCK_KING_MG;
    if (!p.pieces[c ^ 1][QUEEN]) return;
    for (uint64_t files = fileOf(k) | besideFiles(k); files; files &= ~fileOf(lowest(files))) {
        const uint64_t file = fileOf(lowest(files));
        if (p.pieces[c][PAWN] & file) continue;
        s.mg -= HALF_OPEN_BY_KING_MG;
        if (!(p.pieces[c ^ 1][PAWN] & file)) s.mg -= OPEN_BY_KING_MG;
    }
}

bool onlyKingAndPawns(const Position& p, int c) {
    return !(p.pieces[c][KNIGHT] | p.pieces[c][BISHOP] | p.pieces[c][ROOK] | p.pieces[c][QUEEN]);
}

// Moves c needs to queen a pawn the other king cannot catch, counting a move
// to wait when c is not to move; 0 when c has none.
int raceMoves(const Position& p, int c, int sideToMove) {
    const int enemy = kingSquare(p, c ^ 1);
    if (enemy < 0 || !onlyKingAndPawns(p, c ^ 1)) return 0;
    int best = 0;
    for (uint64_t b = p.pieces[c][PAWN]; b; b &= b - 1) {
        const int sq = lowest(b);
        if (!isPassed(p, c, sq) || (p.occupied & rowsAhead(c, sq) & fileOf(sq))) continue;
        const int r = relativeRow(c, sq);
        const int moves = 7 - r - (r == 1 ? 1 : 0);
        const int queening = sq % 8 + (c == WHITE ? 0 : 56);
        const int kingMoves = distance(enemy, queening) - (sideToMove == c ? 0 : 1);
        if (kingMoves <= moves) continue;
        const int total = moves + (sideToMove == c ? 0 : 1);
        if (!best || total < best) best = total;
    }
    return best;
}

}  // namespace

PhasedScore standardTerms(const Position& p) {
    PhasedScore side[2];
    for (int c = 0; c < 2; ++c) {
        for (uint64_t b = p.pieces[c][PAWN]; b; b &= b - 1)
            if (isPassed(p, c, lowest(b))) passedPawn(p, c, lowest(b), side[c]);
        rooksOnSeventh(p, c, side[c]);
        kingShelter(p, c, side[c]);
    }
    return PhasedScore{side[WHITE].mg - side[BLACK].mg, side[WHITE].eg - side[BLACK].eg};
}

int unstoppablePawn(const Position& p, int sideToMove) {
    const int white = raceMoves(p, WHITE, sideToMove), black = raceMoves(p, BLACK, sideToMove);
    // The pawn that queens first wins the race; a tie is left to the search.
    if (white && (!black || white < black)) return UNSTOPPABLE;
    if (black && (!white || black < white)) return -UNSTOPPABLE;
    return 0;
}

}  // namespace engine
