// The move line reads SAN and engine coordinates against a position of either
// rule set, and says why when the text names no move or more than one.
#include <gtest/gtest.h>

#include <string>

#include "chess/position.h"
#include "game/typed_move.h"

namespace {

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* START_CLASSIC = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1";
// White: knights on b1 and f3 both reach d2; castling rights both ways; a pawn on e7
// that promotes on e8 (and may take on f8); black has just played d7-d5 past
// the pawn on e5; black's king on g8.
const char* TACTICS = "5rk1/4Pp2/8/3pP3/8/5N2/8/RN2K2R w KQ d6 0 1";
const char* TACTICS_CLASSIC = "5rk1/4Pp2/8/3pP3/8/5N2/8/RN2K2R w - - 0 1";

struct Case {
    RuleSet rules;
    const char* fen;
    const char* typed;
    const char* move;  // as engines write it, or "" when none is found
    const char* why;   // expected reason when no move is found
};

ChessPosition positionOf(RuleSet rules, const char* fen) {
    ChessPosition p;
    std::string error;
    EXPECT_TRUE(parseFen(fen, rules, p, error)) << fen << ": " << error;
    return p;
}

TEST(TypedMove, ReadsBothNotationsInBothRuleSets) {
    const RuleSet S = RuleSet::Standard, C = RuleSet::Classic;
    const Case cases[] = {
        // Both notations, as typed.
        {S, START, "e4", "e2e4", ""},
        {S, START, "e2e4", "e2e4", ""},
        {S, START, "Nf3", "g1f3", ""},
        {S, START, "  g1f3 ", "g1f3", ""},
        {S, START, "Nf3+", "g1f3", ""},  // a mark that does not fit is let pass
        {C, START_CLASSIC, "e4", "e2e4", ""},
        {C, START_CLASSIC, "b1c3", "b1c3", ""},
        // Illegal, not notation, nothing typed.
        {S, START, "e5", "", "e5 is not legal here"},
        {S, START, "e2e5", "", "e2e5 is not legal here"},
        {S, START, "Ke2", "", "Ke2 is not legal here"},
        {S, START, "hello", "", "hello is not a move: type it as e4, Nf3, O-O, e8=Q or e2e4"},
        {S, START, "", "", "Type a move, such as e4, Nf3 or e2e4"},
        // Ambiguity named in the notation typed.
        {S, TACTICS, "Nd2", "", "Nd2 is ambiguous: Nbd2 or Nfd2"},
        {S, TACTICS, "Nbd2", "b1d2", ""},
        {S, TACTICS, "Nfd2", "f3d2", ""},
        {S, TACTICS, "f3d2", "f3d2", ""},
        // Captures, en passant, castling.
        {S, TACTICS, "exd6", "e5d6", ""},
        {S, TACTICS, "e5d6", "e5d6", ""},
        {S, TACTICS, "O-O", "e1g1", ""},
        {S, TACTICS, "0-0", "e1g1", ""},
        {S, TACTICS, "O-O-O", "", "O-O-O is not legal here"},  // the knight on b1 is in the way
        {S, TACTICS, "e1g1", "e1g1", ""},
        // Promotion by choice, in both notations; without the piece it is ambiguous.
        {S, TACTICS, "e8=Q", "e7e8q", ""},
        {S, TACTICS, "e8N", "e7e8n", ""},
        {S, TACTICS, "exf8=R+", "e7f8r", ""},
        {S, TACTICS, "e7e8q", "e7e8q", ""},
        {S, TACTICS, "e8", "", "e8 is ambiguous: e8=Q, e8=R, e8=B or e8=N"},
        {S, TACTICS, "e7e8", "", "e7e8 is ambiguous: e7e8q, e7e8r, e7e8b or e7e8n"},
        // The classic rules: no castling, en passant or promotion, so a pawn
        // on the last row is a plain move and those marks name nothing.
        {C, TACTICS_CLASSIC, "Nd2", "", "Nd2 is ambiguous: Nbd2 or Nfd2"},
        {C, TACTICS_CLASSIC, "e8", "e7e8", ""},
        {C, TACTICS_CLASSIC, "e7e8", "e7e8", ""},
        {C, TACTICS_CLASSIC, "e8=Q", "", "e8=Q is not legal here"},
        {C, TACTICS_CLASSIC, "e7e8q", "", "e7e8q is not legal here"},
        {C, TACTICS_CLASSIC, "O-O", "", "O-O is not legal here"},
        {C, TACTICS_CLASSIC, "exd6", "", "exd6 is not legal here"},
    };
    for (const Case& c : cases) {
        const ChessPosition position = positionOf(c.rules, c.fen);
        const TypedMove typed = readTypedMove(position, c.typed);
        SCOPED_TRACE(std::string(ruleSetName(c.rules)) + " \"" + c.typed + "\"");
        EXPECT_EQ(typed.found, c.move[0] != '\0');
        if (typed.found) {
            EXPECT_EQ(uciMoveText(typed.move), c.move);
        } else {
            EXPECT_EQ(typed.why, c.why);
        }
    }
}

}  // namespace
