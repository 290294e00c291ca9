/*
 * Replays a game's moves on a copy of its start position, stopping at the first one that applyMove
 * refuses.
 */
#include "chess/position.h"
#include "record/pgn.h"

ChessPosition positionAfterMoves(const GameRecord& game, size_t ply) {
    ChessPosition p = game.start;
    for (size_t i = 0; i < ply && i < game.moves.size(); ++i)
        if (!applyMove(p, game.moves[i])) break;
    return p;
}

std::vector<std::string> sanOfMoves(const GameRecord& game) {
    std::vector<std::string> san;
    ChessPosition p = game.start;
    for (const BoardMove& m : game.moves) {
        // Named before it is made, because SAN depends on the board the move starts from.
        san.push_back(toSan(p, m));
        if (!applyMove(p, m)) break;
    }
    san.resize(game.moves.size());  // one for each move, empty after one that is not legal
    return san;
}
