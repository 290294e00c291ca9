/*
 * Tests move generation, game ends, draws and FEN text for ChessPosition under the Standard and
 * Classic rule sets. The table tests turn a row's strings into a position and a move, run the
 * rules on them and compare the outcome. Where that outcome is FEN text, one comparison covers the
 * squares, side to move, castling rights, en passant square and both counters. Move counting runs
 * on the compact board and on ChessPosition against the same numbers. Other tests play longer
 * sequences, in which rights, counters and repetitions build up from move to move.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chess/draws.h"
#include "chess/position.h"
#include "chess/standard_moves.h"

namespace {

// A failed parse is reported with the text and the parser's message, but the test goes on with
// whatever p holds.
ChessPosition fromFen(const std::string& fen, RuleSet rules = RuleSet::Standard) {
    ChessPosition p;
    std::string error;
    EXPECT_TRUE(parseFen(fen, rules, p, error)) << fen << ": " << error;
    return p;
}

Move uci(const std::string& text) {
    Move m{-1, -1, -1, -1};
    EXPECT_TRUE(parseUciMove(text, m)) << text;
    return m;
}

// Leaf count through the Board-level moves, to check them against the fast board.
uint64_t boardPerft(const ChessPosition& p, int depth) {
    // The unmoved position counts as one leaf, so depth 1 gives the number of legal moves: 20 from
    // the start position, and 400 at depth 2.
    if (depth == 0) return 1;
    uint64_t total = 0;
    for (const Move& m : legalMoves(p)) {
        ChessPosition child = p;
        EXPECT_TRUE(applyMove(child, m));
        total += boardPerft(child, depth - 1);
    }
    return total;
}

struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<uint64_t> counts;  // depth 1, 2, ...
};

// The published counts (chessprogramming.org, "Perft Results").
const PerftCase perftCases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281, 4865609}},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {48, 2039, 97862, 4085603}},
    {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"position 6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594}},
};

TEST(StandardPerft, FastBoardMatchesThePublishedCounts) {
    for (const PerftCase& c : perftCases) {
        const ChessPosition p = fromFen(c.fen);
        compact::Position fast;
        compact::load(fast, p.board, WHITE);
        // load is handed only the squares, so castling rights and the en passant square are
        // carried over separately. Without them the counts could not include those moves.
        fast.castling = p.castling;
        fast.enPassant = int8_t(p.enPassant);
        for (size_t d = 0; d < c.counts.size(); ++d)
            EXPECT_EQ(standard::perft(fast, p.toMove, int(d + 1)), c.counts[d]) << c.name << " depth " << d + 1;
    }
}

TEST(StandardPerft, BoardMovesMatchThePublishedCounts) {
    for (const PerftCase& c : perftCases) {
        // Copying a whole position for each move is slow, so depth 3 is used only where it has
        // fewer than 10000 leaves: start (8902), position 3 (2812) and position 4 (9467). The
        // other three stop at depth 2. The index is one less than the depth because counts begins
        // at depth 1.
        const int depth = c.counts[2] < 10000 ? 3 : 2;
        EXPECT_EQ(boardPerft(fromFen(c.fen), depth), c.counts[size_t(depth - 1)]) << c.name;
    }
}

struct SpecialMoveCase {
    const char* name;
    const char* fen;
    const char* move;
    const char* after;  // nullptr: the move is illegal
};

constexpr const char* castlingBoard = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

// The expected text also pins the counters: castling raises the half-move clock from 0 to 1, a
// capture or pawn move resets it, and the move number grows after black's move. In the a1a8 row
// white loses Q because its rook left and black loses q because its rook was taken, leaving Kk. In
// the row where en passant exposes the king, both pawns leave the fifth rank at once, opening the
// line from the rook on h5 to the king on a5.
const SpecialMoveCase specialMoves[] = {
    {"castle king side", castlingBoard, "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
    {"castle queen side", castlingBoard, "e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
    {"black castles king side", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
    {"black castles queen side", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
    {"no right left", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", nullptr},
    {"piece between", "r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", "e1g1", nullptr},
    {"knight next to the rook blocks", "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1c1", nullptr},
    {"out of check", "r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", "e1g1", nullptr},
    {"through an attacked square", "r3k2r/8/8/8/5r2/8/8/R3K2R w KQkq - 0 1", "e1g1", nullptr},
    {"onto an attacked square", "r3k2r/8/8/8/6r1/8/8/R3K2R w KQkq - 0 1", "e1g1", nullptr},
    {"other wing unaffected", "r3k2r/8/8/8/5r2/8/8/R3K2R w KQkq - 0 1", "e1c1", "r3k2r/8/8/8/5r2/8/8/2KR3R b kq - 1 1"},
    {"rook's square attacked is no bar", "r3k2r/8/8/8/1r6/8/8/R3K2R w KQkq - 0 1", "e1c1", "r3k2r/8/8/8/1r6/8/8/2KR3R b kq - 1 1"},
    {"king move loses both rights", castlingBoard, "e1f1", "r3k2r/8/8/8/8/8/8/R4K1R b kq - 1 1"},
    {"rook move loses its right", castlingBoard, "h1h5", "r3k2r/8/8/7R/8/8/8/R3K3 b Qkq - 1 1"},
    {"taken rook loses its right", castlingBoard, "a1a8", "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1"},
    {"king on the rook's path", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1d1", "r3k2r/8/8/8/8/8/8/R2K3R b kq - 1 1"},
    {"double step opens en passant", "4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1", "d2d4", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1"},
    {"en passant right after", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", "4k3/8/8/8/8/3p4/8/4K3 w - - 0 2"},
    {"en passant a move later", "4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1", "e4d3", nullptr},
    {"no en passant square without a taker", "4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", "d2d4", "4k3/8/8/8/3P4/8/8/4K3 b - - 0 1"},
    {"en passant exposing the king", "8/8/8/K2Pp2r/8/8/8/7k w - e6 0 1", "d5e6", nullptr},
    {"en passant out of a pawn's check", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", "8/8/8/2k5/8/3p4/8/4K3 w - - 0 2"},
    {"promote to queen", "8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8q", "Q7/7k/8/8/8/8/8/K7 b - - 0 1"},
    {"promote to rook", "8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8r", "R7/7k/8/8/8/8/8/K7 b - - 0 1"},
    {"promote to bishop", "8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8b", "B7/7k/8/8/8/8/8/K7 b - - 0 1"},
    {"promote to knight", "8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8n", "N7/7k/8/8/8/8/8/K7 b - - 0 1"},
    {"black promotes taking", "8/8/8/8/8/7k/1p6/R6K b - - 0 1", "b2a1n", "8/8/8/8/8/7k/8/n6K w - - 0 2"},
    {"last row needs a piece", "8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8", nullptr},
    {"no piece without the last row", "8/8/8/8/8/P6k/8/K7 w - - 0 1", "a3a4q", nullptr},
    {"kings never side by side", "8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3d4", nullptr},
    {"king keeps its distance", "8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3c3", "8/8/8/3k4/8/2K5/8/8 b - - 1 1"},
    {"king takes no defended piece", "8/8/8/3k4/3p4/3K4/8/8 w - - 0 1", "d3d4", nullptr},
};

TEST(StandardMoves, SpecialMovesTable) {
    for (const SpecialMoveCase& c : specialMoves) {
        ChessPosition p = fromFen(c.fen);
        const Move m = uci(c.move);
        // Legality is asked before applyMove, which changes p when the move is legal.
        EXPECT_EQ(isLegal(p, m), c.after != nullptr) << c.name;
        const bool applied = applyMove(p, m);
        EXPECT_EQ(applied, c.after != nullptr) << c.name;
        // The unchanged position is parsed and written again rather than compared with c.fen,
        // since parsing may drop fields that are of no use in the position.
        const std::string expected = c.after ? c.after : fenOf(fromFen(c.fen));  // an illegal move changes nothing
        EXPECT_EQ(fenOf(p), expected) << c.name;
    }
}

TEST(StandardMoves, MoveKindsAndDefaultPromotion) {
    const ChessPosition castle = fromFen(castlingBoard);
    EXPECT_EQ(moveKind(castle, uci("e1g1")), MoveKind::Castling);
    EXPECT_EQ(moveKind(castle, uci("a1a8")), MoveKind::Capture);
    EXPECT_EQ(moveKind(castle, uci("a1a2")), MoveKind::Plain);
    EXPECT_EQ(moveKind(castle, uci("a1b3")), MoveKind::Illegal);
    EXPECT_EQ(moveKind(fromFen("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1"), uci("e4d3")), MoveKind::EnPassant);
    const ChessPosition promote = fromFen("8/P6k/8/8/8/8/8/K7 w - - 0 1");
    // Without a piece letter the move to the last row becomes a queen promotion; a move that is no
    // promotion comes back as it was.
    EXPECT_EQ(withDefaultPromotion(promote, uci("a7a8")), uci("a7a8q"));
    EXPECT_EQ(moveKind(promote, uci("a7a8n")), MoveKind::Promotion);
    EXPECT_EQ(withDefaultPromotion(promote, uci("a1a2")), uci("a1a2"));
    // Row 1, column 0 is a7. The pawn has one target square, a8, but each of the four promotion
    // pieces counts as a move of its own.
    EXPECT_EQ(legalMovesFrom(promote, 1, 0).size(), 4u);
}

TEST(StandardMoves, BoardKeepsIndicesAndMovesTheRook) {
    ChessPosition p = fromFen("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1");
    ASSERT_TRUE(applyMove(p, uci("e1g1")));
    // Squares are numbered row * 8 + column from a8, so 61 is f1, where castling puts the rook,
    // and 63 is h1, which it left.
    EXPECT_EQ(p.board[61].kind, ROOK);
    EXPECT_EQ(p.board[61].index, 0);  // WHITE's h1 rook is its first, as initBoard numbers them
    EXPECT_EQ(p.board[63].kind, EMPTY);
    EXPECT_EQ(p.board[63].team, 0);
    // Black has to move in between, or the pawn's capture would be refused as out of turn.
    ASSERT_TRUE(applyMove(p, uci("e8d8")));
    ASSERT_TRUE(applyMove(p, uci("b7a8r")));  // takes a rook, becomes WHITE's third
    EXPECT_EQ(p.board[0].kind, ROOK);
    EXPECT_EQ(p.board[0].team, WHITE);
    EXPECT_EQ(p.board[0].index, 2);
}

TEST(StandardDraws, CastlingRightsArePartOfTheRepeatedPosition) {
    ChessPosition p = fromFen(castlingBoard);
    DrawTracker tracker;
    tracker.reset(p);
    auto rookCycle = [&] {
        // Both h-file rooks step aside and return, so four half-moves restore the squares with
        // white on turn. The first cycle also costs each side its king-side castling right for
        // good.
        for (const char* m : {"h1g1", "h8g8", "g1h1", "g8h8"}) {
            ASSERT_TRUE(applyMove(p, uci(m)));
            tracker.recordMove(p, false);
        }
    };
    rookCycle();
    EXPECT_EQ(tracker.repetitions(), 1);  // the same squares, but two castling rights fewer
    rookCycle();
    rookCycle();
    // The position after the first cycle is the first with the reduced rights, and the next two
    // cycles repeat it, which makes three.
    EXPECT_EQ(tracker.repetitions(), 3);
    EXPECT_EQ(tracker.automaticDraw(p.board), DrawRule::Repetition);
    // Three cycles of four half-moves, none a capture or a pawn move.
    EXPECT_EQ(p.halfMoveClock, 12);
}

struct EndCase {
    const char* name;
    const char* fen;
    RuleSet rules;
    GameState state;
    bool check;
};

// State and check are tested apart, since a stalemate has no move but no check either. The
// stalemate holds under both rule sets because the queen on f7 alone covers g8, g7 and h7, the
// only squares next to the king on h8. With the white king on a1 and the black one on b2, Classic
// still reports no check, as kings do not attack there.
const EndCase endCases[] = {
    {"fool's mate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", RuleSet::Standard,
     GameState::Checkmate, true},
    {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", RuleSet::Standard, GameState::Stalemate, false},
    {"check by a king's neighbour is none", "8/8/8/8/8/2k5/8/K7 w - - 0 1", RuleSet::Standard, GameState::Playing,
     false},
    {"classic: the king beside the king may move", "8/8/8/8/8/8/1k6/K7 w - - 0 1", RuleSet::Classic,
     GameState::Playing, false},
    {"classic: the same stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", RuleSet::Classic, GameState::Stalemate, false},
};

TEST(StandardMoves, GameEnds) {
    for (const EndCase& c : endCases) {
        const ChessPosition p = fromFen(c.fen, c.rules);
        EXPECT_EQ(gameState(p), c.state) << c.name;
        EXPECT_EQ(inCheck(p), c.check) << c.name;
    }
}

TEST(ClassicPositions, KeepTheGamesOwnRules) {
    ChessPosition start = startPosition(RuleSet::Classic);
    // Sixteen pawn moves and four knight moves.
    EXPECT_EQ(legalMoves(start).size(), 20u);
    EXPECT_EQ(fenOf(start), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    // Black has kings on h7 and d1 here, which parsing accepts under Classic, while Standard
    // refuses a side with two kings.
    ChessPosition p = fromFen("8/P6k/8/8/8/8/8/K2k4 w - - 0 1", RuleSet::Classic);
    EXPECT_FALSE(isLegal(p, uci("a7a8q")));
    EXPECT_TRUE(applyMove(p, uci("a7a8")));
    EXPECT_EQ(fenOf(p), "P7/7k/8/8/8/8/8/K2k4 b - - 0 1");  // stays a pawn
    ChessPosition kings = fromFen("8/8/8/3k4/8/3K4/8/8 w - - 0 1", RuleSet::Classic);
    EXPECT_TRUE(isLegal(kings, uci("d3d4")));
    ChessPosition castle = fromFen(castlingBoard, RuleSet::Classic);
    // Classic drops the rights even though the text grants all four.
    EXPECT_EQ(castle.castling, 0);
    EXPECT_FALSE(isLegal(castle, uci("e1g1")));
}

struct BadFen {
    const char* fen;
    // Searched for inside the error, so the wording around it may change without breaking the
    // test.
    const char* message;  // part of the message
};

// The early rows are malformed text, such as seven ranks, nine ranks or a repeated castling
// letter. The last five, apart from the one with an extra field, are readable but describe
// positions that Standard refuses. In the final row the rook on h8 checks the king on a8 along the
// open rank while white is on turn, so black would have left its king in check.
const BadFen badFens[] = {
    {"", "FEN needs 2 to 6 fields, not 0"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "FEN needs 2 to 6 fields, not 1"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", "unknown piece letter 'X' in rank 1"},
    {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unknown piece letter '9' in rank 6"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR1 w KQkq - 0 1", "more than 8 files"},
    {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "ranks instead of 8"},
    {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 8 ranks"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "side to move"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", "castling"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KK - 0 1", "castling"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 1", "en passant"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1", "half-move clock 'x'"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra", "FEN needs 2 to 6 fields, not 7"},
    {"8/8/8/8/8/8/8/K7 w - - 0 1", "black has 0 kings"},
    {"k7/8/8/8/8/8/8/KK6 w - - 0 1", "white has 2 kings"},
    {"k6P/8/8/8/8/8/8/K7 w - - 0 1", "pawn stands on square h8"},
    {"k6R/8/8/8/8/8/8/K7 w - - 0 1", "black is in check but not on turn"},
};

TEST(Fen, RefusesBadTextWithAMessage) {
    for (const BadFen& c : badFens) {
        // Starting from a valid position lets the last check below catch a parser that writes to p
        // before it has accepted the whole text.
        ChessPosition p = startPosition(RuleSet::Standard);
        std::string error;
        EXPECT_FALSE(parseFen(c.fen, RuleSet::Standard, p, error)) << c.fen;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.fen << " gave: " << error;
        EXPECT_EQ(fenOf(p), fenOf(startPosition(RuleSet::Standard))) << "a refused FEN changed the position";
    }
}

TEST(Fen, ReadsWhatOtherEnginesWriteAndDropsUnusableFields) {
    // In the third row only the rooks on h1 and a8 are in place, so KQkq shrinks to Kq while the
    // counters 3 and 20 survive. The last row gives just two fields and gets no rights, no en
    // passant square, clock 0 and move 1.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},  // no black pawn can take
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 3 20", "r3k3/8/8/8/8/8/8/4K2R w Kq - 3 20"},
        {"4k3/8/8/8/8/8/8/4K3 w", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(fenOf(fromFen(c.in)), c.out) << c.in;
    EXPECT_EQ(fenOf(startPosition(RuleSet::Standard)), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

// Random games: the kings never stand side by side, no king is ever taken,
// and the fast board agrees with the Board after every move.
TEST(StandardMoves, RandomGamesKeepTheKingsApart) {
    // The fixed seed gives the same random numbers on each run, so a failing game can be repeated.
    std::mt19937 random(25);
    for (int game = 0; game < 40; ++game) {
        ChessPosition p = startPosition(RuleSet::Standard);
        // Testing the state before picking a move also keeps moves from being empty, which would
        // make the remainder below a division by zero.
        for (int ply = 0; ply < 300 && gameState(p) == GameState::Playing; ++ply) {
            const std::vector<Move> moves = legalMoves(p);
            const Move m = moves[random() % moves.size()];
            // Has to come before applyMove, which overwrites the target square.
            ASSERT_NE(p.board[toSquare(m)].kind, KING) << fenOf(p) << " " << uciMoveText(m);
            ASSERT_TRUE(applyMove(p, m));
            ASSERT_EQ(standardPositionError(p), "") << fenOf(p);
            // Indexed by team, which therefore has to be 0 or 1.
            int kings[2] = {-1, -1};
            for (int sq = 0; sq < 64; ++sq)
                if (p.board[sq].kind == KING) kings[p.board[sq].team] = sq;
            // Kings touch when both distances are at most 1. On e1 and e3 the rows differ by 2,
            // which passes; on e1 and d2 both distances are 1, which fails.
            ASSERT_TRUE(std::abs(kings[0] / 8 - kings[1] / 8) > 1 || std::abs(kings[0] % 8 - kings[1] % 8) > 1)
                << fenOf(p);
        }
    }
}

}  // namespace
