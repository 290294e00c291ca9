/*
 * Checks the chess rules on boards written as text, eight rows of eight characters from row 0
 * down, with upper case for WHITE. Tables of positions drive the move generator, the end-of-game
 * verdict and the material score, and most expectations are exact: the order of the moves, the
 * printed lines and the untouched bytes of the board all count. The last large test plays no fixed
 * cases; it compares the rules with the versions in namespace literal on positions from random
 * play. Squares are addressed as row * 8 + column throughout, and the rules here have no en
 * passant or promotion.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "chess/rules.h"
#include "tests/support/board_text.h"
#include "tests/chess/literal_rules.h"
#include "tests/support/perft.h"
#include "tests/support/random_play.h"

namespace {

using Moves = std::vector<std::pair<int, int>>;

// Joins the two output arrays of getValidMoves into one list of (row, column) pairs, so that
// comparing two lists also compares the order of the moves.
Moves movesOf(Board& board, int row, int col, int pseudoLegal) {
    // One entry per square of the board is ample: a queen, the widest-ranging piece, reaches at
    // most 27 squares.
    int rows[64], cols[64];
    const int n = getValidMoves(board, row, col, rows, cols, pseudoLegal);
    Moves out;
    for (int i = 0; i < n; ++i) out.emplace_back(rows[i], cols[i]);
    return out;
}

TEST(InitBoard, WritesTheStartingPositionWithIndices) {
    Board board;
    // Fills the board with a value no field should keep, so a field that initBoard fails to write
    // shows up below instead of passing as a lucky zero.
    std::memset(board, 0xAB, sizeof(board));
    initBoard(board);
    EXPECT_EQ(boardToText(board),
              "rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR");
    // The index tells apart pieces of one kind and team. Black counts from column 0 up, so its
    // rook on column 0 has 0 and the one on column 7 has 1.
    const uint8_t blackBack[8] = {0, 0, 0, 0, 0, 1, 1, 1};
    // White counts from column 7 down, the mirror of black: its rook on column 7 has 0 and the one
    // on column 0 has 1. The pawns follow the same rule, hence 7 - c below.
    const uint8_t whiteBack[8] = {1, 1, 1, 0, 0, 0, 0, 0};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(board[c].team, BLACK);
        EXPECT_EQ(board[c].index, blackBack[c]) << "black back row column " << c;
        EXPECT_EQ(board[8 + c].index, c);
        EXPECT_EQ(board[48 + c].team, WHITE);
        EXPECT_EQ(board[48 + c].index, 7 - c);
        EXPECT_EQ(board[56 + c].index, whiteBack[c]) << "white back row column " << c;
    }
    // Squares 16 to 47 are rows 2 to 5, which must be cleared in all three fields and not only in
    // the kind.
    for (int sq = 16; sq < 48; ++sq) {
        EXPECT_EQ(board[sq].kind, EMPTY);
        EXPECT_EQ(board[sq].team, 0);
        EXPECT_EQ(board[sq].index, 0);
    }
}

TEST(Perft, MatchesTheKnownCountsWithoutEnPassant) {
    // The first four counts equal those of standard chess. Depth 5 is the first at which en
    // passant can occur: the standard count is 4865609, and without its 258 en passant captures
    // 4865351 remain.
    const long expected[] = {20, 400, 8902, 197281, 4865351};
    for (int depth = 1; depth <= 5; ++depth) {
        Board board;
        initBoard(board);
        EXPECT_EQ(perft(board, WHITE, depth), expected[depth - 1]) << "depth " << depth;
    }
    // Black moving first from the same position also has 20 moves, which shows that the side comes
    // from the argument and that the pawn directions mirror each other.
    Board board;
    initBoard(board);
    EXPECT_EQ(perft(board, BLACK, 1), 20);
}

// One call of the generator: the piece on (row, col) and the targets it must list, in order. With
// pseudoLegal 1 the moves are not filtered for the own king's safety; with 0 they are.
struct MoveCase {
    const char* name;
    const char* position;
    int row, col;
    int pseudoLegal;
    Moves expected;
};

// The order within a list is part of the contract, so a generator that finds the same moves in
// another order fails. Two rules differ from standard chess: a king does not guard the squares
// around it, so kings may stand side by side and take each other, and a pawn on the far row stays
// a pawn without moves. A side without a king counts as in check, which leaves it no legal move.
// Squares outside the board give an empty list, not an error.
const MoveCase moveCases[] = {
    {"rook rays in order +row -row +col -col",
     "........ ........ ...p.... ........ ...R..P. ........ ...P.... k......K", 4, 3, 1,
     {{5, 3}, {3, 3}, {2, 3}, {4, 4}, {4, 5}, {4, 2}, {4, 1}, {4, 0}}},
    {"knight offsets in table order",
     "k....... ........ ........ ....N... ........ ........ ........ .......K", 3, 4, 1,
     {{4, 6}, {4, 2}, {2, 6}, {2, 2}, {5, 5}, {5, 3}, {1, 5}, {1, 3}}},
    {"bishop rays (+,+) (+,-) (-,-) (-,+) stop at own piece",
     "k....... ........ ........ ...B.... ....P... ........ ........ .......K", 3, 3, 1,
     {{4, 2}, {5, 1}, {6, 0}, {2, 2}, {1, 1}, {0, 0}, {2, 4}, {1, 5}, {0, 6}}},
    {"queen in a corner",
     "k....... ........ ........ ........ ........ ........ .P...... Q.P....K", 7, 0, 1,
     {{6, 0}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}, {7, 1}}},
    {"king neighbours row-major, next to the other king",
     "........ ........ ........ ...k.... ...K.... ........ ........ ........", 4, 3, 0,
     {{3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 4}, {5, 2}, {5, 3}, {5, 4}}},
    {"white pawn: forward, capture +col, capture -col, double step",
     "k....... ........ ........ ........ ........ ..n.b... ...P.... .......K", 6, 3, 1,
     {{5, 3}, {5, 4}, {5, 2}, {4, 3}}},
    {"black pawn double step from row 1",
     "k....... ...p.... ........ ........ ........ ........ ........ .......K", 1, 3, 1,
     {{2, 3}, {3, 3}}},
    {"pawn blocked directly ahead has no double step",
     "k....... ...p.... ...N.... ........ ........ ........ ........ .......K", 1, 3, 1, {}},
    {"pawn with the far square blocked has a single step",
     "k....... ...p.... ........ ...N.... ........ ........ ........ .......K", 1, 3, 1, {{2, 3}}},
    {"black pawn on the far row has no moves",
     "k....... ........ ........ ........ ........ ........ ........ ...p...K", 7, 3, 0, {}},
    {"white pawn on the far row has no moves",
     "...P...k ........ ........ ........ ........ ........ ........ .......K", 0, 3, 0, {}},
    {"pinned rook keeps the moves along the pin",
     "....r..k ........ ........ ........ ....R... ........ ........ ....K...", 4, 4, 0,
     {{5, 4}, {6, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}}},
    {"pinned knight has no moves",
     "....r..k ........ ........ ........ ....N... ........ ........ ....K...", 4, 4, 0, {}},
    {"king may not step into an attacked square",
     "k....... ........ ........ ........ ........ .....r.. ........ ....K...", 7, 4, 0,
     {{6, 3}, {6, 4}, {7, 3}}},
    {"king may capture the other king",
     "........ ........ ........ ........ ........ ........ ...k.... ....K...", 7, 4, 0,
     {{6, 3}, {6, 4}, {6, 5}, {7, 3}, {7, 5}}},
    {"empty square", "k....... ........ ........ ........ ........ ........ ........ .......K", 3, 3, 0, {}},
    {"row outside the board", "k....... ........ ........ ........ ........ ........ ........ .......K", 8, 0, 0,
     {}},
    {"column outside the board", "k....... ........ ........ ........ ........ ........ ........ .......K", 0, -1,
     1, {}},
    {"side without a king has no legal moves",
     "........ ........ ........ ........ ...R.... ........ ........ .......k", 4, 3, 0, {}},
};

TEST(GetValidMoves, ListsMovesInGeneratorOrderAndRestoresTheBoard) {
    for (const MoveCase& c : moveCases) {
        Board board;
        boardFromText(board, c.position);
        Board before;
        std::memcpy(before, board, sizeof(Board));
        EXPECT_EQ(movesOf(board, c.row, c.col, c.pseudoLegal), c.expected) << c.name;
        // The generator takes a board it could write to, so every byte is compared afterwards, the
        // index fields included, which the move lists would not reveal.
        EXPECT_EQ(std::memcmp(before, board, sizeof(Board)), 0) << c.name << ": board changed";
    }
}

TEST(MovePiece, CaptureCarriesAllFieldsAndClearsTheSource) {
    Board board;
    boardFromText(board, "k....... ........ ........ ....p... ........ .....N.. ........ .......K");
    // Gives the knight an index other than the 0 of a cleared square, so the check on the target
    // proves that the index travelled with the piece.
    board[5 * 8 + 5].index = 1;
    ::testing::internal::CaptureStdout();
    // One capture of the output spans both calls. The single line expected below therefore shows
    // that the refused move prints once and the accepted one prints nothing.
    EXPECT_EQ(movePiece(board, 5, 5, 3, 3), 0);  // not a knight move
    EXPECT_EQ(movePiece(board, 5, 5, 3, 4), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "invalid move!\n");
    const ChessPiece to = board[3 * 8 + 4];
    EXPECT_EQ(to.kind, KNIGHT);
    EXPECT_EQ(to.team, WHITE);
    EXPECT_EQ(to.index, 1);
    const ChessPiece from = board[5 * 8 + 5];
    EXPECT_EQ(from.kind, EMPTY);
    EXPECT_EQ(from.team, 0);
    EXPECT_EQ(from.index, 0);
}

TEST(MovePiece, RefusesInvalidMovesAndLeavesTheBoard) {
    struct Case {
        int fr, fc, tr, tc;
    };
    // In order: no movement, target row outside, target column outside, source row outside on
    // either side, a pawn going three rows, an empty source, and a rook onto its own pawn. The
    // column case matters because 4 * 8 + 8 is 40, a real square, (5,0): a bounds check on the
    // flat index alone would let it through.
    const Case cases[] = {{6, 4, 6, 4}, {6, 4, 8, 4}, {6, 4, 4, 8}, {8, 0, 6, 0}, {-1, 0, 0, 0},
                          {6, 4, 3, 4}, {3, 3, 4, 3}, {7, 0, 6, 0}};
    for (const Case& c : cases) {
        Board board;
        initBoard(board);
        Board before;
        std::memcpy(before, board, sizeof(Board));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(movePiece(board, c.fr, c.fc, c.tr, c.tc), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "invalid move!\n");
        // A refusal must come before any write, so the board has to match its copy byte for byte.
        EXPECT_EQ(std::memcmp(before, board, sizeof(Board)), 0);
    }
}

// A position with the side to judge. The result is 0 while play goes on, 1 for checkmate and 2 for
// stalemate; output is the exact text gameover prints on the way.
struct EndCase {
    const char* name;
    const char* position;
    int32_t team;
    bool check;
    int result;
    const char* output;
};

// Mate and stalemate both have no moves and print the same lines; only the check tells them apart.
// In the escape case the king on (0,4) has (0,3), (0,5), (1,3) and (1,5), while (1,4) stays on the
// rook's column, so 4 moves are left. A missing king counts as check, so losing it yields 1 and
// not 2.
const EndCase endCases[] = {
    {"opening", "rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR", WHITE, false, 0,
     "nmoves 20\n"},
    {"back-rank mate", "......rk ........ ........ ........ ........ ........ .....PPP r.....K.", WHITE, true, 1,
     "nmoves 0\nnmoves is 0\n"},
    {"stalemate", "k....... ..Q..... .K...... ........ ........ ........ ........ ........", BLACK, false, 2,
     "nmoves 0\nnmoves is 0\n"},
    {"check with an escape", "....k... ........ ........ ........ ........ ........ ........ ....R..K", BLACK, true,
     0, "nmoves 4\n"},
    {"king lost: checkmate", "........ ........ ........ ........ ...R.... ........ ........ .......k", WHITE, true,
     1, "nmoves 0\nnmoves is 0\n"},
};

TEST(GameOver, TellsMateStalemateAndPlay) {
    for (const EndCase& c : endCases) {
        Board board;
        boardFromText(board, c.position);
        // Checked on its own first, so that a wrong verdict can be traced either to the check test
        // or to the move count.
        EXPECT_EQ(incheck(board, c.team), c.check) << c.name;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(gameover(board, c.team), c.result) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output) << c.name;
    }
}

TEST(Score, IsMaterialFromEachSidesView) {
    Board board;
    initBoard(board);
    EXPECT_FLOAT_EQ(getScore(board, WHITE), 0.0f);
    boardFromText(board, "k....... ........ ........ ........ ........ ........ PPq..... RNBQKB..");
    // White: 2 + 5 + 3 + 3 + 9 + 100 + 3 = 125, black: 100 + 9 = 109.
    EXPECT_FLOAT_EQ(getScore(board, WHITE), 16.0f);
    // The score is own material minus the other side's, so changing the view only flips the sign.
    EXPECT_FLOAT_EQ(getScore(board, BLACK), -16.0f);
    // A side with no pieces at all is valid input: black has 0 against the white king's 100.
    boardFromText(board, "........ ........ ........ ........ ........ ........ ........ .......K");
    EXPECT_FLOAT_EQ(getScore(board, BLACK), -100.0f);
}

TEST(TeamInfluence, MarksWhatPiecesReachButNotKings) {
    Board board;
    boardFromText(board, "k....... ........ ........ ........ ........ ..p..... .P...... N......K");
    unsigned char map[64];
    // Starts from a non-zero fill, so squares that are not reached pass only if teamInfluence
    // clears them itself.
    std::memset(map, 7, sizeof(map));
    teamInfluence(board, WHITE, map);
    std::string marks;
    // Any non-zero value counts as a mark; the test does not fix which number is written.
    for (int sq = 0; sq < 64; ++sq) marks += map[sq] ? 'x' : '.';
    // Knight on (7,0): (6,2) and (5,1). Pawn on (6,1): forward (5,1), (4,1), capture (5,2).
    // The king on (7,7) marks nothing.
    std::string expected(64, '.');
    // Forward pawn squares are marked although a pawn cannot capture there, and the empty diagonal
    // (5,0) is not, so the map follows the moves and not the attacks.
    for (int sq : {6 * 8 + 2, 5 * 8 + 1, 4 * 8 + 1, 5 * 8 + 2}) expected[size_t(sq)] = 'x';
    EXPECT_EQ(marks, expected);
}

// The legality filter looks outward from the king; the plain one builds an attack
// map per candidate. Every answer and its order must agree, also with pieces of
// other team values on the board.
TEST(Rules, MatchThePlainRulesOnPlayedPositions) {
    std::vector<PlayedPosition> positions = randomPositions(11, 12, 200, 5);
    // In every seventh position the first piece in board order that is not a king changes to team
    // 5. Kings are skipped, so both sides keep theirs and still get real check tests.
    for (size_t i = 0; i < positions.size(); i += 7) {
        for (ChessPiece& q : positions[i].board)
            if (q.kind != EMPTY && q.kind != KING) {
                q.team = 5;
                break;
            }
    }
    for (const PlayedPosition& p : positions) {
        Board board;
        std::memcpy(board, p.board, sizeof(Board));
        const std::string where = boardToText(board);
        for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
            for (int pseudoLegal : {0, 1}) {
                int rows[64], cols[64], plainRows[64], plainCols[64];
                const int n = getValidMoves(board, sq / 8, sq % 8, rows, cols, pseudoLegal);
                const int plain = literal::getValidMoves(board, sq / 8, sq % 8, plainRows, plainCols, pseudoLegal);
                // Stops the test when the counts differ, because the loop below reads both arrays
                // up to n and entries past the shorter list were never written.
                ASSERT_EQ(n, plain) << where << " square " << sq;
                for (int i = 0; i < n; ++i) {
                    EXPECT_EQ(rows[i], plainRows[i]) << where << " square " << sq;
                    EXPECT_EQ(cols[i], plainCols[i]) << where << " square " << sq;
                }
            }
        }
        // Team 5 gets no king from the change above, so asking about it also runs the path for a
        // side without one, even in positions where it has no piece.
        for (int32_t team : {int32_t(BLACK), int32_t(WHITE), 5}) {
            EXPECT_EQ(incheck(board, team), literal::incheck(board, team)) << where;
            ::testing::internal::CaptureStdout();
            const int result = gameover(board, team);
            // GoogleTest captures stdout once at a time, so this text must be fetched before the
            // capture for the plain version begins.
            const std::string log = ::testing::internal::GetCapturedStdout();
            ::testing::internal::CaptureStdout();
            EXPECT_EQ(result, literal::gameover(board, team)) << where;
            EXPECT_EQ(log, ::testing::internal::GetCapturedStdout()) << where;
        }
        // Runs after all squares and teams, so a change left behind by any of the calls above is
        // caught here.
        EXPECT_EQ(std::memcmp(board, p.board, sizeof(Board)), 0) << where;
    }
}

TEST(Tables, NamesAndScores) {
    EXPECT_STREQ(chessPieceNames[KNIGHT], "knight");
    EXPECT_STREQ(chessPieceNames[7], "");
    EXPECT_STREQ(teamNames[WHITE], "white");
    // This weight is what makes the lone king worth -100 to the other side in the score test.
    EXPECT_FLOAT_EQ(chessPieceScores[KING], 100.0f);
    EXPECT_STREQ(pieceName(42), "");
    EXPECT_STREQ(teamName(BLACK), "black");
}

}  // namespace
