#pragma once
// Positions reached by seeded random play from the initial position. Captures are
// preferred half of the time so that games thin out into endgames; a game stops
// when the side to move has no legal move (mate, stalemate or a lost king).
#include <cstring>
#include <random>
#include <vector>

#include "chess/rules.h"

struct PlayedPosition {
    Board board;
    Team toMove;
    int ply;
};

struct PlayedMove {
    int from, to;
};

inline std::vector<PlayedMove> legalMovesOf(Board& board, Team side) {
    std::vector<PlayedMove> moves;
    int rows[64], cols[64];
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        if (board[sq].kind == EMPTY || board[sq].team != side) continue;
        const int n = getValidMoves(board, sq / 8, sq % 8, rows, cols, 0);
        for (int i = 0; i < n; ++i) moves.push_back({sq, rows[i] * 8 + cols[i]});
    }
    return moves;
}

// Plays `games` games of at most maxPlies plies and keeps every `every`-th
// position of each, plus each game's last one.
inline std::vector<PlayedPosition> randomPositions(unsigned seed, int games, int maxPlies, int every) {
    std::mt19937 rng(seed);
    std::vector<PlayedPosition> out;
    for (int g = 0; g < games; ++g) {
        PlayedPosition pos{};
        initBoard(pos.board);
        pos.toMove = WHITE;
        for (pos.ply = 0; pos.ply <= maxPlies; ++pos.ply) {
            const std::vector<PlayedMove> moves = legalMovesOf(pos.board, pos.toMove);
            if (moves.empty() || pos.ply == maxPlies || pos.ply % every == every - 1) out.push_back(pos);
            if (moves.empty()) break;
            std::vector<PlayedMove> captures;
            for (const PlayedMove& m : moves)
                if (pos.board[m.to].kind != EMPTY) captures.push_back(m);
            const std::vector<PlayedMove>& pool = !captures.empty() && rng() % 2 ? captures : moves;
            const PlayedMove m = pool[rng() % pool.size()];
            pos.board[m.to] = pos.board[m.from];
            pos.board[m.from] = ChessPiece{EMPTY, BLACK, 0};
            pos.toMove = opponentOf(pos.toMove);
        }
    }
    return out;
}
