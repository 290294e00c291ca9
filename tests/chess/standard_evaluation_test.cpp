/*
 * Checks the numbers the engine gives to positions under the standard rules: what a series of
 * captures on one square wins or loses, and how the evaluation ranks pairs of similar positions.
 * Positions start as FEN text, go through the general parser and are then loaded into the compact
 * board that the engine functions take. Exchanges are compared exactly, evaluations only by a
 * least difference, so the evaluation can be tuned without breaking the tests. The side to move
 * travels beside the compact position as a separate value.
 */
#include <gtest/gtest.h>

#include <string>

#include "chess/compact_board.h"
#include "chess/evaluation.h"
#include "chess/exchange.h"
#include "chess/position.h"

namespace {

// A bad FEN is reported but does not stop the test: GoogleTest's ASSERT macros need a function
// returning void, so EXPECT is used here.
compact::Position compactFen(const std::string& fen, int& toMove) {
    ChessPosition pos;
    std::string error;
    EXPECT_TRUE(parseFen(fen, RuleSet::Standard, pos, error)) << error;
    compact::Position p;
    compact::load(p, pos.board, pos.toMove);
    // load receives only the board and the side to move, so castling rights and the en passant
    // square are copied by hand. Without this the two castling positions below would look the
    // same.
    p.castling = pos.castling;
    p.enPassant = int8_t(pos.enPassant);
    toMove = pos.toMove;
    return p;
}

// "e4" -> row * 8 + column, row 0 being the eighth rank.
int square(const char* name) { return (8 - (name[1] - '0')) * 8 + (name[0] - 'a'); }

// A capture from one square to another and its worth in centipawns for the side making it, with
// best play by both sides and the right to stop.
struct ExchangeCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    int value;
};

// The values follow from pawn 100, knight 320, rook 500 and queen 900. For the king that takes
// last: the rook wins 100, is lost for 500, and the king takes the knight for 320, which makes
// -80. With a bishop guarding the square as well, the king may not retake, so the sum ends at 100
// - 500 = -400.
const ExchangeCase exchanges[] = {
    {"an undefended pawn", "4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1", "d5", 100},
    {"a pawn defended by a pawn, with the queen", "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1", "d5", -800},
    {"a knight defended by a pawn, with a pawn", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 220},
    {"the rook behind joins in", "3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2", "d5", 100},
    {"the rook behind the defender joins in too", "3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2", "d5", -400},
    {"a king takes the last taker", "4k3/2n5/8/3pK3/8/8/8/3R4 w - - 0 1", "d1", "d5", -80},
    {"a king takes no defended piece", "4k3/1bn5/8/3pK3/8/8/8/3R4 w - - 0 1", "d1", "d5", -400},
};

TEST(StaticExchange, CountsTheTakersOnTheSquare) {
    for (const ExchangeCase& c : exchanges) {
        int toMove;
        const compact::Position p = compactFen(c.fen, toMove);
        EXPECT_EQ(engine::staticExchange(p, square(c.from), square(c.to)), c.value) << c.name;
    }
}

struct BetterCase {
    const char* name;
    const char* better;
    const char* worse;
    int byAtLeast;  // centipawns from WHITE's view, standard rules
};

// The race cases turn on one step. The pawn on a4 needs four moves to queen; a king on e8 is four
// steps from a8 and arrives in time, one on f8 needs five and is late. If black moves first, the
// king on f8 gains the missing step, so the same board changes its value.
const BetterCase betterPositions[] = {
    {"a passed pawn near queening", "4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/1P6/8/4K3 w - - 0 1", 50},
    {"the own king near the passed pawn", "8/1k6/8/1P6/1K6/8/8/8 w - - 0 1", "8/1k6/8/1P6/8/8/8/6K1 w - - 0 1", 20},
    {"a pawn the king cannot catch", "7k/8/8/8/P7/8/8/K7 w - - 0 1", "2k5/8/8/8/P7/8/8/K7 w - - 0 1", 200},
    {"the king one step outside the pawn's square", "5k2/8/8/8/P7/8/8/K7 w - - 0 1",
     "4k3/8/8/8/P7/8/8/K7 w - - 0 1", 200},
    {"the pawn moving first in the race", "5k2/8/8/8/P7/8/8/K7 w - - 0 1", "5k2/8/8/8/P7/8/8/K7 b - - 0 1", 200},
    {"castling kept", "r3k2r/pppqpppp/8/8/8/8/PPPQPPPP/R3K2R w KQkq - 0 1",
     "r3k2r/pppqpppp/8/8/8/8/PPPQPPPP/R3K2R w kq - 0 1", 10},
};

// evaluate answers from the side to move, so the sign is turned when black is to move. Otherwise
// the pair that differs only in the side to move could not be subtracted.
int whiteView(const char* fen) {
    int toMove;
    const compact::Position p = compactFen(fen, toMove);
    const int value = engine::evaluate(p, toMove, true);
    return toMove == WHITE ? value : -value;
}

// Positions the standard rules value apart by promotion and castling.
TEST(StandardEvaluation, ValuesPromotionAndCastling) {
    for (const BetterCase& c : betterPositions) {
        const int better = whiteView(c.better), worse = whiteView(c.worse);
        EXPECT_GE(better - worse, c.byAtLeast) << c.name << ": " << better << " against " << worse;
    }
}

// Under the classic rules a pawn never queens: the race means nothing there.
TEST(StandardEvaluation, LeavesTheClassicRulesAlone) {
    int toMove;
    const compact::Position runs = compactFen("7k/8/8/8/P7/8/8/K7 w - - 0 1", toMove);
    const compact::Position caught = compactFen("2k5/8/8/8/P7/8/8/K7 w - - 0 1", toMove);
    // The same pair must differ by at least 200 under the standard rules. Here the limit is below
    // 100 and not zero, since the king's place may still count for something.
    EXPECT_LT(engine::evaluate(runs, toMove, false) - engine::evaluate(caught, toMove, false), 100);
}

}  // namespace
