// The computer player's worker thread as the shell uses it, without a window:
// the move collected is the engine's, a stopped search gives none, and the
// game's record becomes the engine's knowledge of earlier positions.
#include "game/computer_search.h"

#include <gtest/gtest.h>

#include <cstring>

#include "chess/rules.h"

namespace {

const LevelSettings& level(const char* name) {
    static LevelSettings parsed;
    std::string error;
    EXPECT_TRUE(parseLevel(name, parsed, error)) << error;
    return parsed;
}

TEST(BackgroundSearch, CollectsTheEnginesMoveOnceItHasFinished) {
    Board board;
    initBoard(board);
    SearchContext context;
    context.seed = 7;
    for (const char* name : {"1", "4"}) {
        Board copy;
        std::memcpy(copy, board, sizeof(Board));
        Move expected;
        ASSERT_TRUE(chooseMove(copy, WHITE, level(name), context, expected));

        BackgroundSearch search;
        BackgroundSearch::Answer answer;
        EXPECT_FALSE(search.collect(answer)) << "nothing started";
        search.start(board, WHITE, level(name), context);
        ASSERT_TRUE(search.busy());
        EXPECT_EQ(search.side(), WHITE);
        search.wait();
        ASSERT_TRUE(search.collect(answer)) << name;
        EXPECT_TRUE(answer.found);
        EXPECT_FALSE(answer.resigns);
        EXPECT_EQ(std::memcmp(&answer.move, &expected, sizeof(Move)), 0) << "level " << name;
        EXPECT_FALSE(search.busy()) << "collected once";
        EXPECT_FALSE(search.collect(answer));
    }
}

TEST(BackgroundSearch, ASideWithoutAMoveIsFoundToHaveNone) {
    Board board;
    std::memset(board, 0, sizeof(Board));
    board[0] = ChessPiece{KING, BLACK, 0};  // a8, stalemated by the queen and king
    board[2 * 8 + 1] = ChessPiece{QUEEN, WHITE, 0};
    board[2 * 8 + 2] = ChessPiece{KING, WHITE, 0};
    for (const char* name : {"classic", "3"}) {
        BackgroundSearch search;
        search.start(board, BLACK, level(name), SearchContext());
        search.wait();
        BackgroundSearch::Answer answer;
        testing::internal::CaptureStdout();  // the classic level's lines
        ASSERT_TRUE(search.collect(answer));
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(answer.found) << name;
        EXPECT_FALSE(answer.resigns) << name;
    }
}

// A search of the top level under its clock is stopped at once by a cancel,
// a new start or the end of its owner (the window closing), and its move is
// never collected.
TEST(BackgroundSearch, CancelStopsARunningSearchAndDropsItsMove) {
    Board board;
    initBoard(board);
    {
        BackgroundSearch search;
        search.start(board, WHITE, level("8"), SearchContext());
        search.cancel();
        EXPECT_FALSE(search.busy());
        BackgroundSearch::Answer answer;
        EXPECT_FALSE(search.collect(answer));

        search.start(board, WHITE, level("8"), SearchContext());
        search.start(board, BLACK, level("2"), SearchContext());  // the first is stopped
        EXPECT_EQ(search.side(), BLACK);
        search.wait();
        ASSERT_TRUE(search.collect(answer));
        EXPECT_TRUE(answer.found);
        EXPECT_LT(answer.move.fromRow, 2) << "a black piece moves";
        search.start(board, WHITE, level("8"), SearchContext());
    }  // the destructor stops the last one
    SUCCEED();
}

TEST(SearchContextOf, KeepsThePositionsSinceTheLastCaptureOrPawnMove) {
    GameRecord game;
    const BoardMove e4{6, 4, 4, 4}, nf6{0, 6, 2, 5}, nf3{7, 6, 5, 5}, ng8{2, 5, 0, 6}, ng1{5, 5, 7, 6};
    game.moves = {e4, nf6, nf3, ng8, ng1};
    SearchContext context = searchContextOf(game, false);
    EXPECT_FALSE(context.drawRules);
    EXPECT_EQ(context.pliesSinceCaptureOrPawnMove, 4);
    ASSERT_EQ(context.earlierPositions.size(), 4u);
    // After ...Ng8 and Ng1 the position after e4 is back, black to move: its
    // key is the first one kept.
    Board now;
    initBoard(now);
    for (const BoardMove& m : game.moves) movePiece(now, m.fromRow, m.fromCol, m.toRow, m.toCol);
    EXPECT_EQ(context.earlierPositions.front(), positionKey(now, BLACK));

    // A record out of step (a move of the wrong side) is followed up to there.
    game.moves = {e4, e4};
    context = searchContextOf(game, true);
    EXPECT_TRUE(context.drawRules);
    EXPECT_EQ(context.pliesSinceCaptureOrPawnMove, 0);
    EXPECT_TRUE(context.earlierPositions.empty());
}

}  // namespace
