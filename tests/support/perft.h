#pragma once
// Counts the leaf positions of the legal-move tree to a fixed depth.
#include <cstring>

#include "chess/rules.h"

using MoveGenerator = int (*)(Board&, int, int, int*, int*, int);

// With the given move generator, so that two generators can be compared.
inline long perftWith(MoveGenerator generate, Board& board, int32_t team, int depth) {
    long total = 0;
    int rows[64], cols[64];
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        if (board[sq].kind == EMPTY || board[sq].team != team) continue;
        const int n = generate(board, sq / 8, sq % 8, rows, cols, 0);
        if (depth == 1) {
            total += n;
            continue;
        }
        for (int i = 0; i < n; ++i) {
            Board child;
            std::memcpy(child, board, sizeof(Board));
            child[rows[i] * 8 + cols[i]] = child[sq];
            child[sq].kind = EMPTY;
            total += perftWith(generate, child, opponentOf(team), depth - 1);
        }
    }
    return total;
}

inline long perft(Board& board, int32_t team, int depth) { return perftWith(getValidMoves, board, team, depth); }
