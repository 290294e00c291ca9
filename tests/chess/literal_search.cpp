// The computer player written the plain way over the reference rules: every node
// copies its board and asks the rules for each piece's legal moves.
#include <cstdio>
#include <cstring>

#include "tests/chess/literal_rules.h"

namespace literal {

namespace {

// Material balance from team's point of view. Unlike getScore it has no validKind test, so each
// kind on the board, EMPTY included, must be a valid index into chessPieceScores.
float evaluate(const Board& board, Team team) {
    float score = 0;
    for (const ChessPiece& p : board) {
        if (p.team == team)
            score += chessPieceScores[p.kind];
        else
            score -= chessPieceScores[p.kind];
    }
    return score;
}

}  // namespace

// Tries team's own moves. alpha is the best value team already has and beta the bound at which the
// opponent would avoid this node; results stay within that window, apart from leaf values and the
// -10000 for having no move.
float max_value(Board& board, Team team, float alpha, float beta, int depth, int maxDepth) {
    if (depth >= maxDepth) return evaluate(board, team);
    Board c;
    // Moves are played on the copy while board stays untouched, so undoing one means copying its
    // two squares back from board.
    std::memcpy(c, board, sizeof(Board));
    int rows[64], cols[64];
    int total = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (c[sq].kind == EMPTY || c[sq].team != team) continue;
        const int n = getValidMoves(c, sq / 8, sq % 8, rows, cols, 0);
        total += n;
        for (int i = 0; i < n; ++i) {
            const int to = rows[i] * 8 + cols[i];
            c[to] = c[sq];
            c[sq].kind = EMPTY;
            const float v = min_value(c, team, alpha, beta, depth + 1, maxDepth);
            if (v > alpha) alpha = v;
            if (alpha >= beta) return beta;
            c[to] = board[to];
            c[sq] = board[sq];
        }
    }
    if (total == 0) {
        std::printf("total moves == 0 sc=-100000\n");
        return -10000;
    }
    return alpha;
}

// Mirror of max_value for the opponent's moves. team stays the searching side all the way down, so
// leaf values need no sign change between levels.
float min_value(Board& board, Team team, float alpha, float beta, int depth, int maxDepth) {
    if (depth >= maxDepth) return evaluate(board, team);
    const Team other = opponentOf(team);
    Board c;
    std::memcpy(c, board, sizeof(Board));
    int rows[64], cols[64];
    int total = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (c[sq].kind == EMPTY || c[sq].team != other) continue;
        const int n = getValidMoves(c, sq / 8, sq % 8, rows, cols, 0);
        total += n;
        for (int i = 0; i < n; ++i) {
            const int to = rows[i] * 8 + cols[i];
            c[to] = c[sq];
            c[sq].kind = EMPTY;
            const float v = max_value(c, team, alpha, beta, depth + 1, maxDepth);
            if (v < beta) beta = v;
            if (alpha >= beta) return alpha;
            c[to] = board[to];
            c[sq] = board[sq];
        }
    }
    if (total == 0) {
        std::printf("total moves == 0 sc=%f\n", 100000.0);
        return 10000;
    }
    return beta;
}

void alphaBetaMoveToDepth(Board& board, Team team, int maxDepth, int& fromRow, int& fromCol, int& toRow,
                          int& toCol) {
    // A move has to score above -100 to be chosen; when none does, the four outputs keep what the
    // caller put in them.
    float best = -100.0f;
    Board c;
    std::memcpy(c, board, sizeof(Board));
    int rows[64], cols[64];
    for (int sq = 0; sq < 64; ++sq) {
        if (c[sq].kind == EMPTY || c[sq].team != team) continue;
        const int n = getValidMoves(c, sq / 8, sq % 8, rows, cols, 0);
        for (int i = 0; i < n; ++i) {
            const int to = rows[i] * 8 + cols[i];
            c[to] = c[sq];
            c[sq].kind = EMPTY;
            // The child starts at depth 0, so with maxDepth 5 the leaves lie six moves deep: this
            // one plus five below. Passing best as alpha lets the child stop early once a reply
            // shows the move is no better. It then returns best itself, and the strict comparison
            // below keeps the first of equal moves.
            const float v = min_value(c, team, best, 1e7f, 0, maxDepth);
            std::printf("sc %f\n", v);
            if (v > best) {
                fromRow = sq / 8;
                fromCol = sq % 8;
                toRow = rows[i];
                toCol = cols[i];
                best = v;
            }
            c[to] = board[to];
            c[sq] = board[sq];
        }
    }
    std::printf("best val %f\n", best);
}

void alphaBetaMove(Board& board, Team team, int& fromRow, int& fromCol, int& toRow, int& toCol) {
    alphaBetaMoveToDepth(board, team, 5, fromRow, fromCol, toRow, toCol);
}

}  // namespace literal
