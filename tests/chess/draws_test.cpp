/*
 * Checks which material is too little to mate, which moves clear the fifty-move count, and how a
 * DrawTracker counts repetitions and plies. Boards come from text or are built square by square,
 * and the tracker is then fed by hand: reset takes the starting position as its first occurrence,
 * and recordMove takes the board after a move, the side to move next and whether the move was
 * irreversible. The tracker keeps its own record, so undo leaves the board alone. Tests that make
 * real moves ask isCaptureOrPawnMove first, while the board still shows what stood on the target
 * square.
 */
#include "chess/draws.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chess/rules.h"
#include "tests/support/board_text.h"

namespace {

struct MaterialCase {
    const char* name;
    // Eight rows of eight squares, row 0 first; capitals are white, small letters black, dots
    // empty.
    const char* position;
    bool insufficient;
};

// A bishop's square colour is the parity of row plus column. In the fourth case row 0 column 1
// gives 1 and row 7 column 0 gives 7, both odd, so the bishops share a colour; with the white one
// on column 1 the sum is 8 and the answer turns to false. Two knights, or a knight against a minor
// piece, count as enough because a mate can be set up, even if it can't be forced.
const MaterialCase materialCases[] = {
    {"kings alone", "k....... ........ ........ ........ ........ ........ ........ .......K", true},
    {"king and knight against king", "k....... ........ ........ ...n.... ........ ........ ........ .......K", true},
    {"king and bishop against king", "k....... ........ ........ ........ ........ ..B..... ........ .......K", true},
    {"bishops of both sides on one colour", "kb...... ........ ........ ........ ........ ........ ........ B......K",
     true},
    {"two bishops of one side on one colour", "k....... ........ ........ ........ ........ ........ B.B..... .......K",
     true},
    {"bishops on both colours", "kb...... ........ ........ ........ ........ ........ ........ .B.....K", false},
    {"two knights", "k....... ........ ........ ........ ........ ........ ........ NN.....K", false},
    {"knight against knight", "kn...... ........ ........ ........ ........ ........ ........ N......K", false},
    {"knight against bishop", "kb...... ........ ........ ........ ........ ........ ........ N......K", false},
    {"a pawn", "k....... ........ ........ ........ ........ ........ ....P... .......K", false},
    {"a pawn stuck on its last row", "k...P... ........ ........ ........ ........ ........ ........ .......K", false},
    {"a rook", "k....... ........ ........ ........ ........ ........ ........ R......K", false},
    {"a queen", "k....... ........ ........ ........ ........ ........ ........ q......K", false},
    {"the opening", "rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR", false},
};

TEST(InsufficientMaterial, KnowsWhichMaterialCannotMate) {
    for (const MaterialCase& c : materialCases) {
        Board board;
        boardFromText(board, c.position);
        EXPECT_EQ(insufficientMaterial(board), c.insufficient) << c.name;
    }
}

TEST(IsCaptureOrPawnMove, TellsTheMovesThatClearTheCount) {
    Board board;
    boardFromText(board, "k....... ........ ........ ...p.... ........ ..N..... ....P... .......K");
    EXPECT_TRUE(isCaptureOrPawnMove(board, 6, 4, 5, 4));   // pawn step
    EXPECT_TRUE(isCaptureOrPawnMove(board, 5, 2, 3, 3));   // knight takes
    EXPECT_FALSE(isCaptureOrPawnMove(board, 5, 2, 4, 4));  // knight to an empty square
    // Row 8 column 4 would be square 68, past the last square 63, so the answer has to come from
    // the range check and not from the board.
    EXPECT_FALSE(isCaptureOrPawnMove(board, 5, 2, 8, 4));  // off the board
}

// Asks about the move before making it, since afterwards the source is empty and a captured piece
// is gone. Flips the caller's side, so that the tracker gets the side to move next. A refused move
// leaves only this helper, not the test, with side and tracker unchanged.
void play(Board& board, DrawTracker& tracker, Team& side, int fromRow, int fromCol, int toRow, int toCol) {
    const bool irreversible = isCaptureOrPawnMove(board, fromRow, fromCol, toRow, toCol);
    ASSERT_EQ(movePiece(board, fromRow, fromCol, toRow, toCol), 1);
    side = opponentOf(side);
    tracker.recordMove(board, side, irreversible);
}

// Both knights out and back twice: the opening position comes back after 4 and
// after 8 plies.
TEST(DrawTracker, TheThirdOccurrenceOfAPositionDrawsAndTakeBackUndoesIt) {
    Board board;
    initBoard(board);
    Team side = WHITE;
    DrawTracker tracker;
    tracker.reset(board, side);
    // The position given to reset can't be taken back; there is no move before it.
    EXPECT_FALSE(tracker.undo());
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(tracker.automaticDraw(board), DrawRule::None) << "round " << round;
        play(board, tracker, side, 7, 6, 5, 5);
        play(board, tracker, side, 0, 6, 2, 5);
        play(board, tracker, side, 5, 5, 7, 6);
        EXPECT_EQ(tracker.automaticDraw(board), DrawRule::None) << "round " << round;
        play(board, tracker, side, 2, 5, 0, 6);
        // The position from reset is occurrence 1, so the first round ends on 2 and the second on
        // 3.
        EXPECT_EQ(tracker.repetitions(), round + 2);
    }
    EXPECT_EQ(tracker.automaticDraw(board), DrawRule::Repetition);
    EXPECT_EQ(tracker.pliesSinceCaptureOrPawnMove(), 8);
    // Only the tracker steps back; board still shows the opening position.
    ASSERT_TRUE(tracker.undo());
    EXPECT_EQ(tracker.automaticDraw(board), DrawRule::None);
    EXPECT_EQ(tracker.pliesSinceCaptureOrPawnMove(), 7);
    EXPECT_EQ(tracker.repetitions(), 2);  // the knight on f6, black to move, after 3 and 7 plies
}

// A tracker that forgets what can no longer repeat answers as one that keeps
// everything: knights out and back, a pawn step, then the knights out and
// back twice more, to the third occurrence of the position after the step.
TEST(DrawTracker, ForgettingWhatCannotRepeatChangesNoAnswer) {
    // Each row is from row, from column, to row, to column. The pawn step is ply 5, so black moves
    // first in what follows, and the position after it stands again after plies 9 and 13.
    const int moves[][4] = {{7, 6, 5, 5}, {0, 6, 2, 5}, {5, 5, 7, 6}, {2, 5, 0, 6}, {6, 4, 4, 4},
                            {0, 6, 2, 5}, {7, 6, 5, 5}, {2, 5, 0, 6}, {5, 5, 7, 6},
                            {0, 6, 2, 5}, {7, 6, 5, 5}, {2, 5, 0, 6}, {5, 5, 7, 6}};
    Board board;
    initBoard(board);
    Team side = WHITE;
    DrawTracker all, recent;
    all.reset(board, side);
    recent.reset(board, side);
    int ply = 0;
    for (const auto& m : moves) {
        ++ply;
        const bool irreversible = isCaptureOrPawnMove(board, m[0], m[1], m[2], m[3]);
        ASSERT_EQ(movePiece(board, m[0], m[1], m[2], m[3]), 1) << "ply " << ply;
        side = opponentOf(side);
        all.recordMove(board, side, irreversible);
        recent.recordMove(board, side, irreversible);
        // Called after every ply, so that each later answer has to come from a history already
        // trimmed.
        recent.forgetUnrepeatable();
        EXPECT_EQ(recent.repetitions(), all.repetitions()) << "ply " << ply;
        EXPECT_EQ(recent.pliesSinceCaptureOrPawnMove(), all.pliesSinceCaptureOrPawnMove()) << "ply " << ply;
        EXPECT_EQ(recent.automaticDraw(board), all.automaticDraw(board)) << "ply " << ply;
    }
    EXPECT_EQ(recent.automaticDraw(board), DrawRule::Repetition);
    // 13 plies less the 5 up to and including the pawn step.
    EXPECT_EQ(recent.pliesSinceCaptureOrPawnMove(), 8);
}

TEST(DrawTracker, APositionIsItsPiecesAndTheSideToMoveNotTheIndexBytes) {
    Board a;
    boardFromText(a, "k....... ........ ........ ........ ........ ........ R.R..... .......K");
    Board renumbered;
    std::memcpy(renumbered, a, sizeof(Board));
    // Swaps the numbers of the two white rooks on row 6; the position looks the same, but its
    // bytes differ.
    std::swap(renumbered[48].index, renumbered[50].index);
    renumbered[20] = ChessPiece{EMPTY, WHITE, 9};  // an empty square as the client mirror leaves it

    DrawTracker tracker;
    tracker.reset(a, WHITE);
    tracker.recordMove(a, BLACK, false);
    tracker.recordMove(renumbered, WHITE, false);
    tracker.recordMove(a, BLACK, false);
    // Black to move has been recorded twice with these pieces. A tracker that ignored the side to
    // move would count four here.
    EXPECT_EQ(tracker.repetitions(), 2);
    EXPECT_EQ(tracker.automaticDraw(a), DrawRule::None);
    tracker.recordMove(renumbered, WHITE, false);
    EXPECT_EQ(tracker.repetitions(), 3);
    EXPECT_EQ(tracker.automaticDraw(a), DrawRule::Repetition);
}

TEST(DrawTracker, ACaptureOrPawnMoveStartsTheCountAndTheHistoryAfresh) {
    Board board;
    boardFromText(board, "k....... ........ ........ ........ ........ ........ R....... .......K");
    DrawTracker tracker;
    tracker.reset(board, WHITE);
    tracker.recordMove(board, WHITE, false);
    // The same board on purpose: without the irreversible flag this would be its third occurrence
    // and a draw.
    tracker.recordMove(board, WHITE, true);
    EXPECT_EQ(tracker.pliesSinceCaptureOrPawnMove(), 0);
    EXPECT_EQ(tracker.repetitions(), 1);
    tracker.recordMove(board, WHITE, false);
    EXPECT_EQ(tracker.repetitions(), 2);
    EXPECT_EQ(tracker.automaticDraw(board), DrawRule::None);
    // Take-back restores what the irreversible move cleared.
    ASSERT_TRUE(tracker.undo());
    ASSERT_TRUE(tracker.undo());
    // The first undo leads back to 0 plies and one occurrence, the second to the state before the
    // irreversible move: 1 ply and two occurrences.
    EXPECT_EQ(tracker.pliesSinceCaptureOrPawnMove(), 1);
    EXPECT_EQ(tracker.repetitions(), 2);
}

// 101 different positions: the rook stands on a new square every other ply and
// the side to move alternates.
std::vector<int> freeSquares(const Board& board) {
    // Two kings leave 62 squares free, enough for the 51 that plies 0 to 100 use.
    std::vector<int> squares;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        if (board[sq].kind == EMPTY) squares.push_back(sq);
    return squares;
}

TEST(DrawTracker, FiftyMovesByEachSideWithoutCaptureOrPawnMoveDraw) {
    Board kings;
    boardFromText(kings, "k....... ........ ........ ........ ........ ........ ........ .......K");
    const std::vector<int> squares = freeSquares(kings);
    // Plies 0 and 1 share a square, 2 and 3 the next, up to ply 100 on entry 50. As the side to
    // move differs within each pair, repetition can't end the game before the count does. The rook
    // also keeps the material sufficient.
    auto position = [&](Board& board, int ply) {
        std::memcpy(board, kings, sizeof(Board));
        board[squares[size_t(ply / 2)]] = ChessPiece{ROOK, WHITE, 0};
    };
    Board board;
    position(board, 0);
    DrawTracker tracker;
    tracker.reset(board, WHITE);
    for (int ply = 1; ply < PLIES_TO_DRAW; ++ply) {
        position(board, ply);
        tracker.recordMove(board, ply % 2 ? BLACK : WHITE, false);
    }
    EXPECT_EQ(tracker.pliesSinceCaptureOrPawnMove(), 99);
    EXPECT_EQ(tracker.automaticDraw(board), DrawRule::None);
    position(board, PLIES_TO_DRAW);
    tracker.recordMove(board, WHITE, false);
    EXPECT_EQ(tracker.automaticDraw(board), DrawRule::FiftyMoves);
    EXPECT_STREQ(drawRuleName(tracker.automaticDraw(board)), "fifty-move rule");

    // A set-up position carries its half-move clock.
    tracker.reset(board, WHITE, 98);
    EXPECT_EQ(tracker.automaticDraw(board), DrawRule::None);
    // 98 + 1 + 1 = 100, while the position with white to move has occurred only twice.
    tracker.recordMove(board, BLACK, false);
    tracker.recordMove(board, WHITE, false);
    EXPECT_EQ(tracker.automaticDraw(board), DrawRule::FiftyMoves);
    tracker.recordMove(board, BLACK, true);
    EXPECT_EQ(tracker.automaticDraw(board), DrawRule::None);
}

TEST(DrawTracker, DeadMaterialComesFirst) {
    Board board;
    boardFromText(board, "k....... ........ ........ ........ ........ ........ ........ .......K");
    DrawTracker tracker;
    // After two more plies all three rules apply at once: bare kings, a third occurrence, and 122
    // plies. The answer shows which is tested first.
    tracker.reset(board, WHITE, 120);
    tracker.recordMove(board, WHITE, false);
    tracker.recordMove(board, WHITE, false);
    EXPECT_EQ(tracker.automaticDraw(board), DrawRule::InsufficientMaterial);
    EXPECT_STREQ(drawRuleName(DrawRule::InsufficientMaterial), "insufficient material");
    EXPECT_STREQ(drawRuleName(DrawRule::None), "");
}

}  // namespace
