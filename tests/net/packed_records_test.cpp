// What a game keeps of its position and its moves comes back exactly: every
// square's kind, team and index byte (an empty square's leftovers too), the
// castling rights, the en passant square and the clocks; each move's squares,
// its promotion and the clock after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "chess/position.h"
#include "net/packed_position.h"
#include "net/played_move.h"

namespace {

struct PositionCase {
    const char* name;
    RuleSet rules;
    const char* fen;
};

const PositionCase positionCases[] = {
    {"classic start", RuleSet::Classic, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"},
    {"standard start", RuleSet::Standard, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"en passant, black to move", RuleSet::Standard, "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3"},
    {"some castling rights, long clocks", RuleSet::Standard, "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 99 1234"},
};

void expectSame(const ChessPosition& a, const ChessPosition& b, const std::string& name) {
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        EXPECT_EQ(a.board[sq].kind, b.board[sq].kind) << name << " square " << sq;
        EXPECT_EQ(a.board[sq].team, b.board[sq].team) << name << " square " << sq;
        EXPECT_EQ(a.board[sq].index, b.board[sq].index) << name << " square " << sq;
    }
    EXPECT_EQ(a.rules, b.rules) << name;
    EXPECT_EQ(a.toMove, b.toMove) << name;
    EXPECT_EQ(a.castling, b.castling) << name;
    EXPECT_EQ(a.enPassant, b.enPassant) << name;
    EXPECT_EQ(a.halfMoveClock, b.halfMoveClock) << name;
    EXPECT_EQ(a.fullMoveNumber, b.fullMoveNumber) << name;
}

TEST(PackedPosition, UnpacksAsItWasPacked) {
    for (const PositionCase& c : positionCases) {
        ChessPosition position;
        std::string error;
        ASSERT_TRUE(parseFen(c.fen, c.rules, position, error)) << c.name << ": " << error;
        ChessPosition back;
        unpackPosition(packPosition(position), back);
        expectSame(position, back, c.name);
    }
    // The most a game reaches: a tenth rook (index 9) and a square emptied by
    // a writer that left the piece's team and index behind.
    ChessPosition position = startPosition(RuleSet::Classic);
    position.board[27] = ChessPiece{ROOK, WHITE, 9};
    position.board[28] = ChessPiece{EMPTY, WHITE, 9};
    position.board[29] = ChessPiece{QUEEN, BLACK, 15};
    ChessPosition back;
    const PackedPosition packed = packPosition(position);
    unpackPosition(packed, back);
    expectSame(position, back, "highest indexes");
    Board board;
    unpackBoard(packed, board);
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece one = packedSquare(packed, sq);
        EXPECT_EQ(board[sq].kind, one.kind) << sq;
        EXPECT_EQ(board[sq].team, one.team) << sq;
        EXPECT_EQ(board[sq].index, one.index) << sq;
    }
}

TEST(PackedMove, UnpacksAsItWasPacked) {
    const PlayedMove moves[] = {
        {0, 0, 7, 7, EMPTY, -1},                 // corners, an untimed game
        {7, 4, 7, 6, EMPTY, 0},                  // castling: the king's two squares; a clock run out
        {3, 3, 2, 4, EMPTY, 1},                  // en passant
        {1, 2, 0, 2, QUEEN, 59999},              // promotions, each piece
        {1, 2, 0, 3, ROOK, 300000},
        {6, 7, 7, 6, KNIGHT, 86400000},
        {6, 0, 7, 0, BISHOP, INT32_MAX},         // the most a clock frame carries
    };
    for (const PlayedMove& m : moves) {
        const PlayedMove back = unpackMove(packMove(m));
        const std::string name = std::to_string(m.fromRow) + std::to_string(m.fromCol) + std::to_string(m.toRow) +
                                 std::to_string(m.toCol);
        EXPECT_EQ(back.fromRow, m.fromRow) << name;
        EXPECT_EQ(back.fromCol, m.fromCol) << name;
        EXPECT_EQ(back.toRow, m.toRow) << name;
        EXPECT_EQ(back.toCol, m.toCol) << name;
        EXPECT_EQ(back.promotion, m.promotion) << name;
        EXPECT_EQ(back.clockAfter, m.clockAfter) << name;
    }
}

}  // namespace
