#include <gtest/gtest.h>

#include <string>

#include "chess/engine.h"
#include "chess/levels.h"
#include "chess/position.h"

namespace {

// The level with its clock turned into nodes, at most 50 000 of them: enough
// for these positions, and quick.
LevelSettings quick(const LevelSettings& level) {
    LevelSettings l = byNodes(level);
    if (l.nodes > 50000) l.nodes = 50000;
    return l;
}

ChessPosition standardFen(const std::string& fen) {
    ChessPosition p;
    std::string error;
    EXPECT_TRUE(parseFen(fen, RuleSet::Standard, p, error)) << error;
    return p;
}

struct BestMoveCase {
    const char* name;
    const char* fen;
    const char* move;  // what every level from `from` up plays: the only best move
    const char* from;  // the weaker ones may put it off or choose among equals
};

const BestMoveCase bestMoves[] = {
    {"mate on the back row", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8", "classic"},
    {"promote to a queen", "8/P6k/8/8/8/8/6K1/8 w - - 0 1", "a7a8q", "4"},
    {"promote taking, to a queen", "8/8/8/8/8/7k/1p6/R5K1 b - - 0 1", "b2a1q", "4"},
};

TEST(StandardLevels, FindTheSpecialMoves) {
    for (const BestMoveCase& c : bestMoves) {
        const ChessPosition p = standardFen(c.fen);
        bool reached = false;
        for (const LevelSettings& level : levels) {
            reached = reached || std::string(level.name) == c.from;
            if (!reached) continue;
            Move m;
            ASSERT_TRUE(chooseMove(p, quick(level), SearchContext{}, m)) << c.name << " level " << level.name;
            EXPECT_EQ(uciMoveText(m), c.move) << c.name << " level " << level.name;
        }
    }
}

// Every level answers a legal move in positions where castling, en passant
// and promotion are among the moves, and none when the game is over.
TEST(StandardLevels, PlayLegalMovesOnly) {
    const char* fens[] = {
        "r3k2r/pPppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "8/2P5/8/8/8/8/2k2p2/7K b - - 0 1",
    };
    for (const char* fen : fens) {
        const ChessPosition p = standardFen(fen);
        for (const LevelSettings& level : levels) {
            SearchContext context;
            context.seed = 3;
            Move m;
            ASSERT_TRUE(chooseMove(p, quick(level), context, m)) << fen << " level " << level.name;
            EXPECT_TRUE(isLegal(p, m)) << fen << " level " << level.name << ": " << uciMoveText(m);
        }
    }
    const ChessPosition mated = standardFen("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    Move m;
    EXPECT_FALSE(chooseMove(mated, quick(levels[8]), SearchContext{}, m));
}

}  // namespace
