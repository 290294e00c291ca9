/*
 * Checks the fast move search against a plainly written version of the same search and against
 * positions with a known answer. Helpers run either version on a copy of the board and pack the
 * squares written, the captured output and, for single nodes, the value into one Outcome, so one
 * comparison covers them all. Most positions come from a generated list that is kept for the whole
 * process, and one test makes sure that the list is varied enough. The later tests fix the move
 * written, the computer's fallback choice and the handling of odd team and kind values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/ai.h"
#include "chess/compact_board.h"
#include "chess/rules.h"
#include "tests/chess/literal_rules.h"
#include "tests/support/board_text.h"
#include "tests/support/compact_perft.h"
#include "tests/support/random_play.h"

// The fast search must reproduce the plain search exactly: the move, every value
// and every printed line. The plain search needs about a second per middlegame
// position at the game's depth, so every played position is compared with the
// root's children searched to depth 3 (four plies) or, for a quarter of them, 4;
// the played positions with at most 14 pieces (about 190, some 12 s of plain
// search) and a few written ones are compared at the game's depth.

namespace {

// The squares start at -7, which is off the board and also differs from the -1 that
// chooseComputerMove writes. A field still at -7 therefore shows that the search wrote nothing.
struct Outcome {
    int fromRow = -7, fromCol = -7, toRow = -7, toCol = -7;
    std::string log;
};

// The log takes part in the comparison, so two searches that pick the same move but print
// different values count as different.
bool operator==(const Outcome& a, const Outcome& b) {
    return a.fromRow == b.fromRow && a.fromCol == b.fromCol && a.toRow == b.toRow && a.toCol == b.toCol &&
           a.log == b.log;
}

// Lets a failed comparison print both moves and both logs instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "(" << o.fromRow << "," << o.fromCol << ")->(" << o.toRow << "," << o.toCol << ")\n" << o.log;
}

using RootSearch = void (*)(Board&, Team, int, int&, int&, int&, int&);

// The search takes a board it may change, so it works on a copy, and the memcmp afterwards
// requires every move tried to be taken back. EXPECT is used because ASSERT would need a function
// that returns void.
Outcome searchRoot(RootSearch search, const Board& board, Team team, int maxDepth) {
    Board copy;
    std::memcpy(copy, board, sizeof(Board));
    Outcome o;
    ::testing::internal::CaptureStdout();
    search(copy, team, maxDepth, o.fromRow, o.fromCol, o.toRow, o.toCol);
    o.log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::memcmp(copy, board, sizeof(Board)), 0) << "board changed";
    return o;
}

using NodeSearch = float (*)(Board&, Team, float, float, int, int);

// A single node writes no move, so its value is appended to the log as text with six decimals and
// compared from there. The search starts at depth 0 and the squares stay at -7.
Outcome searchNode(NodeSearch search, const Board& board, Team team, float alpha, float beta, int maxDepth) {
    Board copy;
    std::memcpy(copy, board, sizeof(Board));
    Outcome o;
    ::testing::internal::CaptureStdout();
    const float v = search(copy, team, alpha, beta, 0, maxDepth);
    o.log = ::testing::internal::GetCapturedStdout() + "value " + std::to_string(v);
    return o;
}

using GameSearch = void (*)(Board&, Team, int&, int&, int&, int&);

// Like searchRoot, but for the searches that choose their own depth.
Outcome gameSearch(GameSearch search, const Board& board, Team team) {
    Board copy;
    std::memcpy(copy, board, sizeof(Board));
    Outcome o;
    ::testing::internal::CaptureStdout();
    search(copy, team, o.fromRow, o.fromCol, o.toRow, o.toCol);
    o.log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::memcmp(copy, board, sizeof(Board)), 0) << "board changed";
    return o;
}

// The log ends in a newline, so the search for the previous one starts a character before it. For
// "a\nb\n" it starts at index 2, finds the newline at 1 and returns "b\n"; a log of one line comes
// back whole.
std::string lastLine(const std::string& log) {
    const size_t end = log.find_last_of('\n', log.size() - 2);
    return end == std::string::npos ? log : log.substr(end + 1);
}

// The games are generated on the first call and kept, so the tests below all see the same
// positions and pay for them once.
const std::vector<PlayedPosition>& playedPositions() {
    static const std::vector<PlayedPosition> positions = randomPositions(7, 20, 200, 12);
    return positions;
}

std::string describe(const PlayedPosition& p) {
    return boardToText(p.board) + (p.toMove == WHITE ? " white" : " black") + " ply " + std::to_string(p.ply);
}

// The compact board has its own table of piece values; if one differed from the rules' table, the
// two searches would score the same position differently.
TEST(AlphaBeta, CountsTheScoresOfTheRules) {
    for (int kind = EMPTY; kind <= PAWN; ++kind)
        EXPECT_EQ(float(compact::pieceValues[kind]), chessPieceScores[kind]) << pieceName(kind);
}

TEST(CompactBoard, PerftMatchesTheKnownCounts) {
    // The counts are for depths 1 to 5 from the starting position. The last is the usual 4865609
    // less the 258 en passant captures that occur at that depth, so these rules do not include
    // that capture.
    const long expected[] = {20, 400, 8902, 197281, 4865351};
    Board board;
    initBoard(board);
    compact::Position p;
    compact::load(p, board, WHITE);
    // The position is loaded once for all five depths, so compactPerft has to leave it as it found
    // it.
    for (int depth = 1; depth <= 5; ++depth) EXPECT_EQ(compactPerft(p, WHITE, depth), expected[depth - 1]);
}

// Guards the comparisons below: if a change to the generator gave tamer games, they could still
// pass while leaving out the hard cases. A side with no legal move counts under noMove whether it
// is mated or stalemated.
TEST(AlphaBeta, PlayedPositionsCoverChecksMatesAndLostKings) {
    int checks = 0, noMove = 0, kingless = 0, endgames = 0;
    for (const PlayedPosition& p : playedPositions()) {
        Board b;
        std::memcpy(b, p.board, sizeof(Board));
        checks += incheck(b, p.toMove);
        noMove += legalMovesOf(b, p.toMove).empty();
        int pieces = 0, kings = 0;
        for (const ChessPiece& q : b) {
            pieces += q.kind != EMPTY;
            kings += q.kind == KING;
        }
        // Fewer than two kings means that one was captured during play, which the searches have to
        // survive too.
        kingless += kings < 2;
        endgames += pieces <= 12;
    }
    EXPECT_GE(playedPositions().size(), 250u);
    EXPECT_GE(checks, 10);
    EXPECT_GE(noMove, 10);
    EXPECT_GE(kingless, 5);
    EXPECT_GE(endgames, 30);
}

TEST(AlphaBeta, RootMatchesThePlainSearchOnPlayedPositions) {
    const std::vector<PlayedPosition>& positions = playedPositions();
    for (size_t i = 0; i < positions.size(); ++i) {
        const PlayedPosition& p = positions[i];
        const int maxDepth = i % 4 == 0 ? 4 : 3;
        EXPECT_EQ(searchRoot(alphaBetaMoveToDepth, p.board, p.toMove, maxDepth),
                  searchRoot(literal::alphaBetaMoveToDepth, p.board, p.toMove, maxDepth))
            << describe(p);
    }
}

TEST(AlphaBeta, NodeValuesMatchThePlainSearchInWideAndNarrowWindows) {
    for (const PlayedPosition& p : playedPositions()) {
        // The windows are placed round the static score. With a score of 3 they are a very wide
        // one, then 2 to 4, 5 to 9 and -3 to 1, so values can fall inside, below and above the
        // bounds and both ways of cutting off are compared.
        const float s = getScore(p.board, p.toMove);
        const struct {
            float alpha, beta;
        } windows[] = {{-1e7f, 1e7f}, {s - 1, s + 1}, {s + 2, s + 6}, {s - 6, s - 2}};
        for (const auto& w : windows) {
            for (int maxDepth = 1; maxDepth <= 3; ++maxDepth) {
                const std::string where = describe(p) + " window " + std::to_string(w.alpha) + " " +
                                          std::to_string(w.beta) + " depth " + std::to_string(maxDepth);
                EXPECT_EQ(searchNode(max_value, p.board, p.toMove, w.alpha, w.beta, maxDepth),
                          searchNode(literal::max_value, p.board, p.toMove, w.alpha, w.beta, maxDepth))
                    << where;
                // min_value for the other side: the same side is to move, scored the other way.
                const Team other = opponentOf(p.toMove);
                // Negating the bounds also swaps them, which keeps the lower one first: 2 to 6
                // becomes -6 to -2.
                EXPECT_EQ(searchNode(min_value, p.board, other, -w.beta, -w.alpha, maxDepth),
                          searchNode(literal::min_value, p.board, other, -w.beta, -w.alpha, maxDepth))
                    << where;
            }
        }
    }
}

// Each text lists the rows from row 0 down, with capitals for White. The second is a mate in one
// for White, by the rook to row 0; in the third White is already mated along its back row, so no
// move can be written for it.
const char* const fullDepthCases[] = {
    "....k... ........ ........ ........ ........ ........ ....P... ....K...",
    "k....... ........ .K...... ........ ........ ........ ........ .......R",
    "......rk ........ ........ ........ ........ ........ .....PPP r.....K.",
    "....k... ....p... ........ ........ ...n.... ........ ....P... R...K..R",
    "r...k..r ........ ........ ........ ........ ........ ........ ...QK...",
};

TEST(AlphaBeta, MatchesThePlainSearchAtTheGamesDepth) {
    for (const char* text : fullDepthCases) {
        for (Team team : {WHITE, BLACK}) {
            Board board;
            boardFromText(board, text);
            EXPECT_EQ(gameSearch(alphaBetaMove, board, team), gameSearch(literal::alphaBetaMove, board, team))
                << text << (team == WHITE ? " white" : " black");
        }
    }
    int compared = 0;
    for (const PlayedPosition& p : playedPositions()) {
        int pieces = 0;
        for (const ChessPiece& q : p.board) pieces += q.kind != EMPTY;
        // The plain search takes too long at this depth on fuller boards, so those are passed
        // over. The count checked after the loop makes sure that enough positions remain.
        if (pieces > 14) continue;
        ++compared;
        EXPECT_EQ(gameSearch(alphaBetaMove, p.board, p.toMove), gameSearch(literal::alphaBetaMove, p.board, p.toMove))
            << describe(p);
    }
    EXPECT_GE(compared, 150);
}

// One position with two expected results: what the bare search writes and what the computer
// finally sends. They differ when the search finds nothing worth writing.
struct ChoiceCase {
    const char* name;
    const char* position;
    Team team;
    int fromRow, fromCol, toRow, toCol;  // as alphaBetaMove leaves them from -7 each
    const char* lastLine;
    bool hasMove;
    int sentFromRow, sentFromCol, sentToRow, sentToCol;  // as chooseComputerMove leaves them
};

// The printed best value stays at -100 when no move beats it, and then the squares are left alone.
// In the fourth case White can still move, so the first legal move, (5,4) to (6,5), is sent; in
// the last two there is no legal move and -1 is sent.
const ChoiceCase choiceCases[] = {
    {"all moves tie at -1: the first square and first generator move win",
     "rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR", WHITE, 6, 0, 5, 0,
     "best val -1.000000\n", true, 6, 0, 5, 0},
    {"mate in one scores 10000", ".......k .....ppp ........ ........ ........ ........ ........ R.....K.", WHITE,
     7, 0, 0, 0, "best val 10000.000000\n", true, 7, 0, 0, 0},
    {"two mates in one: the piece on the lower square wins",
     ".......k .....ppp ........ ........ ........ ........ R....... R.....K.", WHITE, 6, 0, 0, 0,
     "best val 10000.000000\n", true, 6, 0, 0, 0},
    {"every move loses: nothing written, the only legal move is sent",
     "........ ...k.... ...p.... p..r...p ......q. ....K... ........ ........", WHITE, -7, -7, -7, -7,
     "best val -100.000000\n", true, 5, 4, 6, 5},
    {"stalemated side: nothing written, nothing sent",
     "k....... ..Q..... .K...... ........ ........ ........ ........ ........", BLACK, -7, -7, -7, -7,
     "best val -100.000000\n", false, -1, -1, -1, -1},
    {"side without a king: nothing written, nothing sent",
     "........ ........ ........ ........ ...R.... ........ ........ .......k", WHITE, -7, -7, -7, -7,
     "best val -100.000000\n", false, -1, -1, -1, -1},
};

TEST(AlphaBeta, WritesTheBestMoveOrNothing) {
    for (const ChoiceCase& c : choiceCases) {
        Board board;
        boardFromText(board, c.position);
        const Outcome o = gameSearch(alphaBetaMove, board, c.team);
        EXPECT_EQ(o.fromRow, c.fromRow) << c.name;
        EXPECT_EQ(o.fromCol, c.fromCol) << c.name;
        EXPECT_EQ(o.toRow, c.toRow) << c.name;
        EXPECT_EQ(o.toCol, c.toCol) << c.name;
        EXPECT_EQ(lastLine(o.log), c.lastLine) << c.name;
        EXPECT_EQ(o, gameSearch(literal::alphaBetaMove, board, c.team)) << c.name;
    }
}

TEST(ChooseComputerMove, SendsTheSearchedMoveElseTheFirstLegalOneElseNothing) {
    for (const ChoiceCase& c : choiceCases) {
        Board board;
        boardFromText(board, c.position);
        // The search is run by itself first, so its log can be compared with that of the choice:
        // falling back to a legal move must not print anything more.
        const Outcome searched = gameSearch(alphaBetaMove, board, c.team);
        // The squares start at -7 again, so an expected -1 has to have been written by the call.
        Outcome sent;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(chooseComputerMove(board, c.team, sent.fromRow, sent.fromCol, sent.toRow, sent.toCol), c.hasMove)
            << c.name;
        sent.log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(sent.log, searched.log) << c.name;
        EXPECT_EQ(sent.fromRow, c.sentFromRow) << c.name;
        EXPECT_EQ(sent.fromCol, c.sentFromCol) << c.name;
        EXPECT_EQ(sent.toRow, c.sentToRow) << c.name;
        EXPECT_EQ(sent.toCol, c.sentToCol) << c.name;
    }
}

TEST(ChooseComputerMove, ATeamOtherThanBlackOrWhiteHasNoMove) {
    Board board;
    initBoard(board);
    int fr = -7, fc = -7, tr = -7, tc = -7;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(chooseComputerMove(board, Team(3), fr, fc, tr, tc));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "best val -100.000000\n");
    EXPECT_EQ(fr, -1);
    EXPECT_EQ(tc, -1);
    // No piece belongs to this team, so there is nothing to move and the node returns the static
    // score although five plies are allowed.
    EXPECT_EQ(max_value(board, Team(3), -1e7f, 1e7f, 0, 5), getScore(board, 3));
}

// Team values other than BLACK and WHITE: such pieces never move or attack and
// count against the searching side.
TEST(AlphaBeta, PiecesOfOtherTeamValuesMatchThePlainSearch) {
    const char* const positions[] = {
        "r...k... pp...ppp ..n..... ...q.... ...P.... ..N..B.. PPP..PPP R...K..R",
        "....k... ........ ...r.... ........ ...Q.... ........ ........ ....K...",
    };
    for (const char* text : positions) {
        Board board;
        boardFromText(board, text);
        // A square's index is row * 8 + column. In the first position these lines change the
        // knight at 18, the queen at 27 and the empty square 19; in the second they change two
        // empty squares and the rook at 19. Both occupied and empty squares thus carry odd team
        // values.
        board[2 * 8 + 2].team = 5;
        board[3 * 8 + 3].team = -1;
        board[2 * 8 + 3].team = 7;
        for (Team team : {WHITE, BLACK}) {
            EXPECT_EQ(searchRoot(alphaBetaMoveToDepth, board, team, 3),
                      searchRoot(literal::alphaBetaMoveToDepth, board, team, 3))
                << text;
            EXPECT_EQ(searchNode(min_value, board, team, -1e7f, 1e7f, 3),
                      searchNode(literal::min_value, board, team, -1e7f, 1e7f, 3))
                << text;
        }
    }
}

// A kind outside EMPTY..PAWN blocks and can be taken but never moves and scores 0.
TEST(AlphaBeta, UnknownKindsAreInertPiecesWorthNothing) {
    Board board;
    boardFromText(board, "....k... ........ ........ ...p.... ........ ........ ...R.... ....K...");
    // The pawn becomes the unknown piece, standing on the white rook's column, where the rook can
    // run into it or take it.
    board[3 * 8 + 3].kind = 42;
    int fr = -7, fc = -7, tr = -7, tc = -7;
    ::testing::internal::CaptureStdout();
    alphaBetaMoveToDepth(board, WHITE, 3, fr, fc, tr, tc);
    const std::string log = ::testing::internal::GetCapturedStdout();
    // Taking the unknown piece gains nothing, so the best value stays at the rook's 5.
    EXPECT_EQ(lastLine(log), "best val 5.000000\n");
    // Undoing a capture has to bring back the original kind, not one mapped into the known range.
    EXPECT_EQ(board[3 * 8 + 3].kind, 42);
    // With a depth limit of 0 the node returns the static score at once. The two kings cancel out.
    EXPECT_EQ(min_value(board, WHITE, -1e7f, 1e7f, 0, 0), 5.0f);  // rook 5, the unknown piece 0
}

}  // namespace
