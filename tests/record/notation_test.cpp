/*
 * Checks the conversion between moves and SAN, first for the Classic functions that work on a
 * Board, then for the Standard ones that work on a ChessPosition. In each half, tables fix the
 * exact text written, the move read and the message of a refusal. Random games then send every
 * legal move of the sampled positions through toSan and fromSan, and compare the check or mate
 * mark with what the rules functions say after the move. Counters at the end of those runs make
 * sure that the rare kinds of move really occurred.
 */
#include "record/notation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chess/position.h"
#include "chess/rules.h"
#include "tests/support/board_text.h"
#include "tests/support/random_play.h"

namespace {

// EXPECT is used because ASSERT needs a function that returns void; after a bad square name the
// test goes on, with the failure recorded.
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
    // Squares count from a8 = 0 along each row, so a1 is row 7, column 0, which is 7 * 8 + 0 = 56.
    ASSERT_TRUE(readSquare("a1", row, col));
    EXPECT_EQ(row * 8 + col, 56);
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const std::string name = squareName(sq / 8, sq % 8);
        ASSERT_TRUE(readSquare(name.c_str(), row, col)) << name;
        EXPECT_EQ(row * 8 + col, sq) << name;
    }
    for (const char* bad : {"i1", "a9", "a0", "A1", "1a", ""}) EXPECT_FALSE(readSquare(bad, row, col)) << bad;
}

// An empty san means that the move is not legal and toSan must return no text.
struct SanCase {
    const char* name;
    const char* position;
    const char* from;
    const char* to;
    const char* san;
};

// Eight groups of eight squares, black's back row first and a dot for an empty square; capitals
// are white.
const char* const opening = "rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR";

// Another piece counts for disambiguation when it is of the same kind and could legally reach the
// square. Knights on b1 and f3 differ by file, hence Nbd2; rooks on a1 and a5 share the file,
// hence R1a3. For the queen on a1, the one on a3 shares its file and the one on c1 its rank, so
// both are written: Qa1b2. The knight on f3 that the bishop on e4 pins to the king on h1 cannot
// move, so plain Nd2 is enough.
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
        // toSan gets the caller's own board, so the copy shows whether any trial move was left on
        // it. The captured output must stay empty too: writing a move down may not print anything.
        std::memcpy(before, board, sizeof(Board));
        const BoardMove m = moveOf(c.from, c.to);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(toSan(board, m.fromRow, m.fromCol, m.toRow, m.toCol), c.san) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(std::memcmp(before, board, sizeof(Board)), 0) << c.name;
    }
    Board board;
    initBoard(board);
    // Row 8 is just below the board, so this is a target outside the range 0 to 7; it must give
    // the empty string like any other impossible move.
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

// The knights stand on b1 and f3 and both reach d2, so "Nd2" is ambiguous and "Nfd2" is not.
const char* const twoKnights = "k....... ........ ........ ........ ........ .....N.. ........ .N.....K";
const char* const pawnOnE7 = "k....... ....P... ........ ........ ........ ........ ........ .......K";

// Castling and promotion are recognised by their form and get a message of their own, whatever the
// position. A message repeats the text as it was given, marks included, so an empty text leaves
// two spaces in a row. "d5" means a pawn going straight up the d-file; the white pawn on e4 could
// take there, but that has to be written exd5.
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
        // A null from marks a case that must be refused. ASSERT stops here on a mismatch, because
        // the lines below would pass a null pointer on as a square name or as the expected
        // message.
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
    // Length 4 keeps the NUL as part of the move text. The message must hold it as well: 12
    // characters before the move, 4 for the move and 10 after it make 26.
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
            // The move is made on a copy, since the same board serves the remaining legal moves
            // and the failure messages.
            std::memcpy(after, board, sizeof(Board));
            ::testing::internal::CaptureStdout();
            movePiece(after, m.fromRow, m.fromCol, m.toRow, m.toCol);
            const Team other = opponentOf(p.toMove);
            const int end = gameover(after, other);
            ::testing::internal::GetCapturedStdout();
            // Mate is asked first because a mated side is normally in check too and would
            // otherwise get '+'. Stalemate falls through to 0, meaning no mark.
            const char mark = end == 1 ? '#' : incheck(after, other) ? '+' : 0;
            // Calling back() needs a text that is not empty; the ASSERT above has already stopped
            // the test if toSan returned nothing, because fromSan refuses an empty text.
            EXPECT_EQ(san.back() == '#' || san.back() == '+' ? san.back() : 0, mark) << boardToText(board) << " " << san;
            checks += mark == '+';
            mates += mark == '#';
        }
    }
    EXPECT_GT(checks, 0);
    EXPECT_GT(mates, 0);
}

// A text that does not parse is recorded as a failure, but a position is still returned and the
// caller goes on with it.
ChessPosition standardPosition(const char* fen) {
    ChessPosition p;
    std::string error;
    EXPECT_TRUE(parseFen(fen, RuleSet::Standard, p, error)) << fen << ": " << error;
    return p;
}

Move uciMove(const char* text) {
    Move m{-1, -1, -1, -1};
    EXPECT_TRUE(parseUciMove(text, m)) << text;
    return m;
}

// Standard positions: each move both ways, the SAN written and the move it reads as.
struct StandardCase {
    const char* name;
    const char* fen;
    const char* move;  // as engines write it
    // Empty when the move is not legal; such a case ends after the writing check.
    const char* san;
};

// Kings and rooks of both sides are at home with nothing between them, and all four rights are
// set.
const char* const castlingReady = "r3k2r/pppq1ppp/2n2n2/2bpp1B1/2BPP1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 9";
// Black pawns stand on both sides of the white pawn on e5, but the en passant field names f6, so
// just the one on f5 can be taken in passing.
const char* const afterDoubleStep = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
// The white pawn on e7 can go straight to the empty e8 or take the knight on d8, so one position
// serves both ways of promoting.
const char* const pawnsOnSeventh = "3n4/4P2k/8/8/8/8/1p6/4K3 w - - 0 1";

// Castling can give check through the rook: with black's king on f8, it lands on f1 with the file
// open, hence O-O+. After bxa1=Q+ the queen looks along the empty squares b1 to d1 at the king on
// e1. Unlike the Classic table, where a king may take a king, a step next to the other king is
// illegal here, and a pawn may not arrive on the last row without naming its new piece.
const StandardCase standardCases[] = {
    {"castling on the king's side", castlingReady, "e1g1", "O-O"},
    {"castling on the queen's side", castlingReady, "e1c1", "O-O-O"},
    {"black castles too", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
    {"castling that gives check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
    {"en passant, right after the double step", afterDoubleStep, "e5f6", "exf6"},
    {"the other pawn beside it may not", afterDoubleStep, "e5d6", ""},
    {"promotion to a queen", pawnsOnSeventh, "e7e8q", "e8=Q"},
    {"promotion to a rook", pawnsOnSeventh, "e7e8r", "e8=R"},
    {"promotion to a bishop", pawnsOnSeventh, "e7e8b", "e8=B"},
    {"promotion to a knight", pawnsOnSeventh, "e7e8n", "e8=N"},
    {"promotion by a capture", pawnsOnSeventh, "e7d8q", "exd8=Q"},
    {"black promotes, taking", "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2a1q", "bxa1=Q+"},
    {"a promotion that mates", "7k/4P1pp/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q#"},
    {"a pawn move to the last row without its piece", pawnsOnSeventh, "e7e8", ""},
    {"two knights: the file", "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
    {"two rooks on a file: the rank", "4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "a1a2", "R1a2"},
    {"three queens: file and rank", "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
    {"a pinned knight does not count", "k7/8/8/8/4b3/5N2/8/1N5K w - - 0 1", "b1d2", "Nd2"},
    {"kings never stand side by side", "8/8/8/8/8/3k4/8/4K3 w - - 0 1", "e1e2", ""},
    {"mate", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
};

TEST(StandardSan, WritesAndReadsCastlingEnPassantPromotionAndMarks) {
    for (const StandardCase& c : standardCases) {
        const ChessPosition p = standardPosition(c.fen);
        const Move m = uciMove(c.move);
        EXPECT_EQ(toSan(p, m), c.san) << c.name;
        if (!*c.san) continue;
        Move back;
        std::string error;
        ASSERT_TRUE(fromSan(p, c.san, back, error)) << c.name << ": " << error;
        EXPECT_EQ(uciMoveText(back), c.move) << c.name;
    }
}

struct StandardReadCase {
    const char* name;
    const char* fen;
    const char* text;
    const char* move;  // null when the text is refused with `error`
    const char* error;
};

// A mark in the text is not held against the move: "e8=q+" is accepted although that promotion
// gives no check. In the attacked-square case the rook on f2 covers f1, which the king must cross,
// while e1 and g1 are free. The late en passant has the same pieces as afterDoubleStep and differs
// by the "-" in the en passant field. "Nd4=Q" is refused for its form, "e4=Q" because no legal
// move matches it.
const StandardReadCase standardReadCases[] = {
    {"castling with zeros", castlingReady, "0-0-0", "e1c1", nullptr},
    {"promotion without '='", pawnsOnSeventh, "e8N", "e7e8n", nullptr},
    {"promotion in lower case", pawnsOnSeventh, "e8=q+", "e7e8q", nullptr},
    {"castling through an attacked square", "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "O-O", nullptr,
     "illegal move O-O for white"},
    {"castling without the right", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", nullptr, "illegal move O-O for white"},
    {"en passant a move too late", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", "exf6", nullptr,
     "illegal move exf6 for white"},
    {"promotion without its piece", pawnsOnSeventh, "e8", nullptr,
     "promotion without the piece (=Q, =R, =B or =N): e8 for white"},
    {"promotion to a king", pawnsOnSeventh, "e8=K", nullptr, "not a move: e8=K for white"},
    {"a knight that promotes", "4k3/8/8/8/8/5N2/8/4K3 w - - 0 1", "Nd4=Q", nullptr, "not a move: Nd4=Q for white"},
    {"promotion before the last row", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e4=Q", nullptr, "illegal move e4=Q for white"},
    {"ambiguous", "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", nullptr, "ambiguous move Nd2 for white"},
};

TEST(StandardSan, ReadsWhatWritersDifferInAndRefusesTheRest) {
    for (const StandardReadCase& c : standardReadCases) {
        const ChessPosition p = standardPosition(c.fen);
        Move m;
        std::string error;
        const bool ok = fromSan(p, c.text, m, error);
        // A null move marks a text that must be refused, with the exact message given in the case.
        ASSERT_EQ(ok, c.move != nullptr) << c.name << ": " << error;
        if (ok)
            EXPECT_EQ(uciMoveText(m), c.move) << c.name;
        else
            EXPECT_EQ(error, c.error) << c.name;
    }
}

// Every legal move of positions from random standard games, promotions and
// castlings among them: its SAN reads back as that move, and the mark after it
// says what the rules say of the position it leads to.
TEST(StandardSan, ReadsBackEveryMoveOfRandomGames) {
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    int castlings = 0, enPassants = 0, promotions = 0, mates = 0;
    for (int game = 0; game < 20; ++game) {
        ChessPosition p = startPosition(RuleSet::Standard);
        // Play stops when the game is decided or after 250 plies. The choice of the next move
        // divides by the number of legal moves, so the list must not be empty.
        for (int ply = 0; ply < 250 && gameState(p) == GameState::Playing; ++ply) {
            const std::vector<Move> moves = legalMoves(p);
            for (const Move& m : moves) {
                const std::string san = toSan(p, m);
                Move back;
                std::string error;
                ASSERT_TRUE(fromSan(p, san, back, error)) << fenOf(p) << " " << san << ": " << error;
                EXPECT_EQ(back, m) << fenOf(p) << " " << san;
                // The move is applied to a copy, because moveKind below needs the position before
                // the move, and the other moves are tried from it too.
                ChessPosition after = p;
                applyMove(after, m);
                const char mark = gameState(after) == GameState::Checkmate ? '#' : inCheck(after) ? '+' : 0;
                EXPECT_EQ(san.back() == '#' || san.back() == '+' ? san.back() : 0, mark) << fenOf(p) << " " << san;
                castlings += moveKind(p, m) == MoveKind::Castling;
                enPassants += moveKind(p, m) == MoveKind::EnPassant;
                promotions += m.promotion != EMPTY;
                mates += mark == '#';
            }
            // One move is played on after all the legal ones have been checked, so the counters
            // below count moves tried, not moves played.
            applyMove(p, moves[rng() % moves.size()]);
        }
    }
    EXPECT_GT(castlings, 0);
    EXPECT_GT(enPassants, 0);
    EXPECT_GT(promotions, 0);
    EXPECT_GT(mates, 0);
}

}  // namespace
