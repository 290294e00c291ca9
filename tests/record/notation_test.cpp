#include "record/notation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/rules.h"
#include "tests/support/board_text.h"
#include "tests/support/random_play.h"

namespace {

BoardMove moveOf(const std::string& from, const std::string& to) {
    BoardMove m{-1, -1, -1, -1};
    EXPECT_TRUE(readSquare(from.c_str(), m.fromRow, m.fromCol)) << from;
    EXPECT_TRUE(readSquare(to.c_str(), m.toRow, m.toCol)) << to;
    return m;
}

TEST(SquareNames, FollowWhitesView) {
    Board board;
    initBoard(board);
    int row, col;
    ASSERT_TRUE(readSquare("e1", row, col));
    EXPECT_EQ(board[row * 8 + col].kind, KING);
    EXPECT_EQ(board[row * 8 + col].team, WHITE);
    ASSERT_TRUE(readSquare("d8", row, col));
    EXPECT_EQ(board[row * 8 + col].kind, QUEEN);
    EXPECT_EQ(board[row * 8 + col].team, BLACK);
    ASSERT_TRUE(readSquare("a1", row, col));
    EXPECT_EQ(row * 8 + col, 56);
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const std::string name = squareName(sq / 8, sq % 8);
        ASSERT_TRUE(readSquare(name.c_str(), row, col)) << name;
        EXPECT_EQ(row * 8 + col, sq) << name;
    }
    for (const char* bad : {"i1", "a9", "a0", "A1", "1a", ""}) EXPECT_FALSE(readSquare(bad, row, col)) << bad;
}

struct SanCase {
    const char* name;
    const char* position;
    const char* from;
    const char* to;
    const char* san;
};

const char* const opening = "rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR";

const SanCase sanCases[] = {
    {"knight", opening, "g1", "f3", "Nf3"},
    {"pawn double step", opening, "e2", "e4", "e4"},
    {"pawn takes, named by its file", "k....... ........ ........ ...p.... ....P... ........ ........ .......K", "e4",
     "d5", "exd5"},
    {"piece takes", "k....... ........ ........ ....p... ........ .....N.. ........ .......K", "f3", "e5", "Nxe5"},
    {"two knights on other files: the file", "k....... ........ ........ ........ ........ .....N.. ........ .N.....K",
     "b1", "d2", "Nbd2"},
    {"two rooks on one file: the rank", ".......k ........ ........ R....... ........ ........ ........ R......K",
     "a1", "a3", "R1a3"},
    {"others on the file and the rank: both", "......k. ........ ........ ........ ........ Q.Q..... ........ Q.Q....K",
     "a1", "b2", "Qa1b2"},
    {"a pinned knight does not count", "k....... ........ ........ ........ ....b... .....N.. ........ .N.....K", "b1",
     "d2", "Nd2"},
    {"check", "....k... ........ ........ ........ ........ ........ ........ R......K", "a1", "e1", "Re1+"},
    {"mate", "......k. .....ppp ........ ........ ........ ........ ........ R......K", "a1", "a8", "Ra8#"},
    {"stalemate has no mark", "k....... ........ .K...... ........ ........ ........ ........ ..Q.....", "c1", "c7",
     "Qc7"},
    {"a pawn reaches its last row and stays a pawn",
     "k....... ....P... ........ ........ ........ ........ ........ .......K", "e7", "e8", "e8"},
    {"a black pawn takes onto its last row", "k....... ........ ........ ........ ........ ........ ......p. .....N.K",
     "g2", "f1", "gxf1"},
    {"a king takes the other king: mate", "........ ........ ........ ........ ........ ........ ....k... ....K...",
     "e1", "e2", "Kxe2#"},
    {"an illegal move has none", opening, "e2", "e5", ""},
    {"an empty square has none", opening, "e4", "e5", ""},
    {"a pinned piece's move has none", "....k... ........ ........ ........ ........ ....r... ....N... ....K...", "e2",
     "c3", ""},
};

TEST(ToSan, WritesPieceDisambiguationCaptureAndCheck) {
    for (const SanCase& c : sanCases) {
        Board board;
        boardFromText(board, c.position);
        Board before;
        std::memcpy(before, board, sizeof(Board));
        const BoardMove m = moveOf(c.from, c.to);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(toSan(board, m.fromRow, m.fromCol, m.toRow, m.toCol), c.san) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(std::memcmp(before, board, sizeof(Board)), 0) << c.name;
    }
    Board board;
    initBoard(board);
    EXPECT_EQ(toSan(board, 6, 4, 8, 4), "");
}

struct ReadCase {
    const char* name;
    const char* position;
    Team side;
    const char* text;
    const char* from;  // null when the text is refused with `error`
    const char* to;
    const char* error;
};

const char* const twoKnights = "k....... ........ ........ ........ ........ .....N.. ........ .N.....K";
const char* const pawnOnE7 = "k....... ....P... ........ ........ ........ ........ ........ .......K";

const ReadCase readCases[] = {
    {"knight", opening, WHITE, "Nf3", "g1", "f3", nullptr},
    {"with a check mark and annotations", opening, WHITE, "Nf3+!?", "g1", "f3", nullptr},
    {"black's move", opening, BLACK, "e5", "e7", "e5", nullptr},
    {"square of departure given", opening, WHITE, "Ng1f3", "g1", "f3", nullptr},
    {"long form with a dash", opening, WHITE, "e2-e4", "e2", "e4", nullptr},
    {"disambiguated", twoKnights, WHITE, "Nfd2", "f3", "d2", nullptr},
    {"pawn onto its last row", pawnOnE7, WHITE, "e8", "e7", "e8", nullptr},
    {"king takes king", "........ ........ ........ ........ ........ ........ ....k... ....K...", WHITE, "Kxe2#",
     "e1", "e2", nullptr},
    {"illegal", opening, WHITE, "e5", nullptr, nullptr, "illegal move e5 for white"},
    {"the other side's piece", opening, WHITE, "Nf6", nullptr, nullptr, "illegal move Nf6 for white"},
    {"a pawn without its file goes straight",
     "k....... ........ ........ ...p.... ....P... ........ ........ .......K", WHITE, "d5", nullptr, nullptr,
     "illegal move d5 for white"},
    {"ambiguous", twoKnights, WHITE, "Nd2", nullptr, nullptr, "ambiguous move Nd2 for white"},
    {"castling", opening, BLACK, "O-O", nullptr, nullptr, "castling is not part of these rules: O-O for black"},
    {"castling with zeros", opening, WHITE, "0-0-0+", nullptr, nullptr,
     "castling is not part of these rules: 0-0-0+ for white"},
    {"promotion", pawnOnE7, WHITE, "e8=Q", nullptr, nullptr, "promotion is not part of these rules: e8=Q for white"},
    {"promotion without '='", pawnOnE7, WHITE, "e8Q+", nullptr, nullptr,
     "promotion is not part of these rules: e8Q+ for white"},
    {"not a move", opening, WHITE, "Nz9", nullptr, nullptr, "not a move: Nz9 for white"},
    {"a pawn letter", opening, WHITE, "Pe4", nullptr, nullptr, "not a move: Pe4 for white"},
    {"nothing", opening, WHITE, "", nullptr, nullptr, "not a move:  for white"},
};

TEST(FromSan, FindsTheOneLegalMoveOrSaysWhyNot) {
    for (const ReadCase& c : readCases) {
        Board board;
        boardFromText(board, c.position);
        BoardMove m{-1, -1, -1, -1};
        std::string error;
        const bool ok = fromSan(board, c.side, c.text, m, error);
        ASSERT_EQ(ok, c.from != nullptr) << c.name << ": " << error;
        if (ok) {
            const BoardMove expected = moveOf(c.from, c.to);
            EXPECT_EQ(m.fromRow * 8 + m.fromCol, expected.fromRow * 8 + expected.fromCol) << c.name;
            EXPECT_EQ(m.toRow * 8 + m.toCol, expected.toRow * 8 + expected.toCol) << c.name;
        } else {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

TEST(FromSan, ANulByteIsNoMark) {
    Board board;
    initBoard(board);
    BoardMove m;
    std::string error;
    EXPECT_FALSE(fromSan(board, WHITE, std::string("Nf3\0", 4), m, error));
    EXPECT_EQ(error, std::string("not a move: Nf3\0 for white", 26));
}

// Every legal move in positions of played games: its SAN reads back as that move,
// and the mark after it says what the rules say of the position it leads to.
TEST(San, ReadsBackEveryMoveAndMarksCheckAndMateAsTheRulesTellThem) {
    int checks = 0, mates = 0;
    for (const PlayedPosition& p : randomPositions(7, 10, 160, 3)) {
        Board board;
        std::memcpy(board, p.board, sizeof(Board));
        for (const PlayedMove& pm : legalMovesOf(board, p.toMove)) {
            const std::string san = toSan(board, pm.from / 8, pm.from % 8, pm.to / 8, pm.to % 8);
            BoardMove m;
            std::string error;
            ASSERT_TRUE(fromSan(board, p.toMove, san, m, error)) << boardToText(board) << ": " << error;
            EXPECT_EQ(m.fromRow * 8 + m.fromCol, pm.from) << san;
            EXPECT_EQ(m.toRow * 8 + m.toCol, pm.to) << san;

            Board after;
            std::memcpy(after, board, sizeof(Board));
            ::testing::internal::CaptureStdout();
            movePiece(after, m.fromRow, m.fromCol, m.toRow, m.toCol);
            const Team other = opponentOf(p.toMove);
            const int end = gameover(after, other);
            ::testing::internal::GetCapturedStdout();
            const char mark = end == 1 ? '#' : incheck(after, other) ? '+' : 0;
            EXPECT_EQ(san.back() == '#' || san.back() == '+' ? san.back() : 0, mark) << boardToText(board) << " " << san;
            checks += mark == '+';
            mates += mark == '#';
        }
    }
    EXPECT_GT(checks, 0);
    EXPECT_GT(mates, 0);
}

}  // namespace
