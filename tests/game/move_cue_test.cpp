// The sound each kind of move makes, on small positions with both kings.
#include <gtest/gtest.h>

#include "game/move_cue.h"

namespace {

struct Placed {
    int row, col, kind, team;
};

TEST(MoveCue, EachKindOfMoveHasItsSound) {
    struct Case {
        const char* what;
        std::vector<Placed> pieces;  // kings on (0,4) white and (7,4) black besides
        WireMove move;
        Cue cue;
    };
    // Where two sounds could fit, check comes before capture: the rook that takes on (3,4) then
    // faces the black king along column 4, so Check is expected. En passant counts as a capture
    // although its target (5,2) is empty, because the pawn it takes stands beside the mover on
    // (4,2). Castling differs from a king step by moving two columns instead of one.
    const Case cases[] = {
        {"a quiet pawn step", {{1, 0, PAWN, WHITE}}, {{1, 0}, {2, 0}}, Cue::Move},
        {"a capture", {{3, 0, ROOK, WHITE}, {5, 0, KNIGHT, BLACK}}, {{3, 0}, {5, 0}}, Cue::Capture},
        {"en passant", {{4, 3, PAWN, WHITE}, {4, 2, PAWN, BLACK}}, {{4, 3}, {5, 2}}, Cue::Capture},
        {"a check", {{3, 0, ROOK, WHITE}}, {{3, 0}, {3, 4}}, Cue::Check},
        {"a capture with check", {{3, 0, ROOK, WHITE}, {3, 4, PAWN, BLACK}}, {{3, 0}, {3, 4}}, Cue::Check},
        {"castling", {{0, 7, ROOK, WHITE}}, {{0, 4}, {0, 6}}, Cue::Castle},
        {"a king step", {}, {{0, 4}, {0, 5}}, Cue::Move},
        {"promotion", {{6, 0, PAWN, WHITE}}, {{6, 0}, {7, 0}}, Cue::Promotion},
        {"black's promotion", {{1, 7, PAWN, BLACK}}, {{1, 7}, {0, 7}}, Cue::Promotion},
    };
    for (const Case& c : cases) {
        // moveCue gets the position before the move, so the moving piece still stands on its
        // starting square.
        Board board{};
        board[0 * 8 + 4] = ChessPiece{KING, WHITE, 0};
        board[7 * 8 + 4] = ChessPiece{KING, BLACK, 0};
        for (const Placed& p : c.pieces) board[p.row * 8 + p.col] = ChessPiece{p.kind, p.team, 0};
        EXPECT_EQ(moveCue(board, c.move), c.cue) << c.what;
    }
}

}  // namespace
