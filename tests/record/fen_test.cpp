/*
 * Checks that FEN text and ChessPosition convert into each other through parseFen and fenOf, under
 * the Classic and the Standard rule sets. Tables of texts cover what the reader tolerates and the
 * exact message for what it refuses. Positions from random play and a few fixed Standard ones then
 * make the round trip from position to text and back. A refused text must leave the caller's
 * position as it was.
 */
#include "record/fen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chess/castling.h"
#include "chess/move.h"
#include "chess/rules.h"
#include "tests/support/board_text.h"
#include "tests/support/random_play.h"

namespace {

// The castling field is "-" although kings and rooks stand at home, because a Classic position
// carries no castling rights; the Standard start position writes KQkq instead.
const char* const initialFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1";

TEST(Fen, TheInitialPositionReadsAsInitBoardWritesIt) {
    EXPECT_EQ(fenOf(startPosition(RuleSet::Classic)), initialFen);
    ChessPosition p;
    std::string error;
    ASSERT_TRUE(parseFen(initialFen, RuleSet::Classic, p, error)) << error;
    Board board;
    initBoard(board);
    EXPECT_EQ(std::memcmp(p.board, board, sizeof(Board)), 0) << "index bytes and empty squares as initBoard";
    EXPECT_EQ(p.toMove, WHITE);
    EXPECT_EQ(p.halfMoveClock, 0);
    EXPECT_EQ(p.fullMoveNumber, 1);
}

// The expected values cover the side to move and the two clocks; the squares are not compared in
// these cases.
struct LenientCase {
    const char* name;
    const char* fen;
    Team toMove;
    int halfMoveClock, fullMoveNumber;
};

// Missing clocks read as 0 and 1, so a text of two fields is enough. Ignored under Classic does
// not mean unchecked: a castling field such as KQx is still refused, as badCases shows.
const LenientCase lenientCases[] = {
    {"castling rights and en passant square are ignored",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", BLACK, 0, 1},
    {"clocks may be left out", "4k3/8/8/8/8/8/8/4K3 b", BLACK, 0, 1},
    {"only the move number left out", "4k3/8/8/8/8/8/8/4K3 w - - 12", WHITE, 12, 1},
    {"move number 0 reads as 1", "4k3/8/8/8/8/8/8/4K3 w - - 3 0", WHITE, 3, 1},
    {"any white space between fields", "  4k3/8/8/8/8/8/8/4K3\tw  -\t- 7 40 \n", WHITE, 7, 40},
    {"a position without kings", "8/8/8/8/8/8/8/8 w - - 0 1", WHITE, 0, 1},
};

TEST(Fen, AcceptsWhatWritersDifferIn) {
    for (const LenientCase& c : lenientCases) {
        ChessPosition p;
        std::string error;
        ASSERT_TRUE(parseFen(c.fen, RuleSet::Classic, p, error)) << c.name << ": " << error;
        EXPECT_EQ(p.toMove, c.toMove) << c.name;
        EXPECT_EQ(p.halfMoveClock, c.halfMoveClock) << c.name;
        EXPECT_EQ(p.fullMoveNumber, c.fullMoveNumber) << c.name;
    }
}

struct BadCase {
    const char* fen;
    const char* error;
};

// Ranks are numbered as on a chess board, from 8 down in the order of the text, so the fault in
// the third group is reported for rank 6. In "44p" the digits fill 4 + 4 = 8 files and the pawn is
// one too many. A slash after the eighth rank already opens a ninth, even with nothing behind it.
// A byte that cannot be printed appears in the message as \x01, and a clock of nine digits is
// refused although it is all digits.
const BadCase badCases[] = {
    {"", "FEN needs 2 to 6 fields, not 0"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "FEN needs 2 to 6 fields, not 1"},
    {"8/8/8/8/8/8/8/8 w - - 0 1 x", "FEN needs 2 to 6 fields, not 7"},
    {"8/8/8/8/8/8/8 w", "FEN has 7 ranks instead of 8"},
    {"8/8/8/8/8/8/8/8/8 w", "FEN has more than 8 ranks"},
    {"8/8/8/8/8/8/8/8/ w", "FEN has more than 8 ranks"},
    {"8/8/ppppppppp/8/8/8/8/8 w", "FEN rank 6 has more than 8 files"},
    {"8/8/8/44p/8/8/8/8 w", "FEN rank 5 has more than 8 files"},
    {"8/8/8/8/7/8/8/8 w", "FEN rank 4 has 7 files instead of 8"},
    {"8/8/8/8//8/8/8 w", "FEN rank 4 has 0 files instead of 8"},
    {"8/8/8/8/8/8/8/7x w", "FEN has an unknown piece letter 'x' in rank 1"},
    {"8/8/8/8/8/8/8/09 w", "FEN has an unknown piece letter '0' in rank 1"},
    {"8/8/8/8/8/8/8/7\x01 w", "FEN has an unknown piece letter byte \\x01 in rank 1"},
    {"8/8/8/8/8/8/8/8 W", "FEN side to move must be w or b, not 'W'"},
    {"8/8/8/8/8/8/8/8 w KQx", "FEN castling field 'KQx' is neither '-' nor rights"},
    {"8/8/8/8/8/8/8/8 w - e9", "FEN en passant field 'e9' is neither '-' nor a square"},
    {"8/8/8/8/8/8/8/8 w - - -1", "FEN half-move clock '-1' is not a count"},
    {"8/8/8/8/8/8/8/8 w - - 0 one", "FEN move number 'one' is not a count"},
    {"8/8/8/8/8/8/8/8 w - - 123456789 1", "FEN half-move clock '123456789' is not a count"},
};

TEST(Fen, RefusesTextThatIsNoBoardWithAMessage) {
    for (const BadCase& c : badCases) {
        // Starting from a filled position, not an empty one, lets the last check notice a parser
        // that writes squares before it finds the fault.
        ChessPosition p = startPosition(RuleSet::Classic);
        std::string error;
        EXPECT_FALSE(parseFen(c.fen, RuleSet::Classic, p, error)) << c.fen;
        EXPECT_EQ(error, c.error) << c.fen;
        EXPECT_TRUE(samePosition(p, startPosition(RuleSet::Classic))) << c.fen << ": the position changed";
    }
}

TEST(Fen, ANulByteIsNoDigit) {
    ChessPosition p;
    std::string error;
    // The explicit lengths keep the NUL bytes, at which a string built from a bare literal would
    // end. Here 22 characters lead up to the clock, then come two NULs, "3", a space and "1",
    // which makes 27. In the next text the NUL follows the move number as byte 26.
    EXPECT_FALSE(parseFen(std::string("8/8/8/8/8/8/8/8 w - - \0\0003 1", 27), RuleSet::Classic, p, error));
    EXPECT_FALSE(parseFen(std::string("8/8/8/8/8/8/8/8 w - - 0 1\0", 26), RuleSet::Classic, p, error));
}

// Positions of played games, pawns on their last rows included, with both sides
// to move and clocks, come back from their FEN unchanged.
TEST(Fen, PlayedPositionsComeBackFromTheirText) {
    int pawnsOnLastRows = 0;
    for (const PlayedPosition& played : randomPositions(3, 8, 300, 4)) {
        ChessPosition p;
        std::memcpy(p.board, played.board, sizeof(Board));
        p.toMove = played.toMove;
        // The clocks are made up from the ply just to vary the text: ply 53 gives a half-move
        // clock of 3 and move number 27.
        p.halfMoveClock = played.ply % 50;
        p.fullMoveNumber = played.ply / 2 + 1;
        const std::string fen = fenOf(p);
        ChessPosition back;
        std::string error;
        ASSERT_TRUE(parseFen(fen, RuleSet::Classic, back, error)) << fen << ": " << error;
        EXPECT_TRUE(samePosition(back, p)) << fen << " reads as " << fenOf(back);
        for (int col = 0; col < 8; ++col) {
            // Row 0 is rank 8, the last row for white's pawns, and squares 56 to 63 are rank 1,
            // the last row for black's.
            pawnsOnLastRows += p.board[col].kind == PAWN && p.board[col].team == WHITE;
            pawnsOnLastRows += p.board[56 + col].kind == PAWN && p.board[56 + col].team == BLACK;
        }
    }
    // Without this the test could pass on a sample that never held such a pawn.
    EXPECT_GT(pawnsOnLastRows, 0);
}

// Standard positions keep their castling rights and en passant square; the
// same text read as a classic position drops them and writes "-".
TEST(Fen, StandardPositionsKeepCastlingRightsAndTheEnPassantSquare) {
    struct Case {
        const char* fen;
        uint8_t castling;
        const char* enPassant;  // "-" for none
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ALL_CASTLING, "-"},
        {"r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 0 20", WHITE_KING_SIDE | BLACK_QUEEN_SIDE, "d6"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 7", 0, "d3"},
    };
    for (const Case& c : cases) {
        ChessPosition p;
        std::string error;
        ASSERT_TRUE(parseFen(c.fen, RuleSet::Standard, p, error)) << c.fen << ": " << error;
        EXPECT_EQ(p.rules, RuleSet::Standard);
        EXPECT_EQ(p.castling, c.castling) << c.fen;
        EXPECT_EQ(squareName(p.enPassant), c.enPassant) << c.fen;
        EXPECT_EQ(fenOf(p), c.fen);

        ChessPosition classic;
        ASSERT_TRUE(parseFen(c.fen, RuleSet::Classic, classic, error)) << error;
        const std::string fen = c.fen;
        // Finds the second space, before the castling field, and then the fourth, before the
        // clocks. In the third case these are at 24 and 29, so the expected text is the first 24
        // characters, then " - -", then " 0 7".
        const size_t rights = fen.find(' ', fen.find(' ') + 1);
        const size_t clocks = fen.find(' ', fen.find(' ', rights + 1) + 1);
        EXPECT_EQ(fenOf(classic), fen.substr(0, rights) + " - -" + fen.substr(clocks)) << c.fen;
    }
    EXPECT_EQ(fenOf(startPosition(RuleSet::Standard)), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_FALSE(samePosition(startPosition(RuleSet::Standard), startPosition(RuleSet::Classic)))
        << "the rules are part of a position";
}

}  // namespace
