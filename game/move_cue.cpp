/*
 * Sorts a move by the board before it and by a scratch copy with the move made on it.
 */
#include "game/move_cue.h"

#include <algorithm>
#include <cstdlib>

#include "chess/rules.h"

Cue moveCue(const Board& before, WireMove move) {
    const int from = move.from.row * 8 + move.from.col;
    const int to = move.to.row * 8 + move.to.col;
    // A square off the board gets the plain sound; the array reads below need both indexes in
    // range.
    if (from < 0 || from >= BOARD_SQUARES || to < 0 || to >= BOARD_SQUARES) return Cue::Move;
    const ChessPiece mover = before[from];
    const bool pawn = mover.kind == PAWN;
    if (mover.kind == KING && std::abs(move.to.col - move.from.col) == 2) return Cue::Castle;
    if (pawn && (move.to.row == 0 || move.to.row == 7)) return Cue::Promotion;
    // The board after the move, as far as check needs it.
    Board after;
    std::copy(before, before + BOARD_SQUARES, after);
    after[to] = mover;
    after[from] = ChessPiece{};
    if (incheck(after, mover.team == WHITE ? BLACK : WHITE)) return Cue::Check;
    // A pawn changes column only to capture, so an empty destination means en passant.
    const bool enPassant = pawn && move.to.col != move.from.col && before[to].kind == EMPTY;
    if (before[to].kind != EMPTY || enPassant) return Cue::Capture;
    return Cue::Move;
}
