/*
 * Compares two positions square by square, then by their other fields; the team byte of an empty
 * square is ignored, as it means nothing there.
 */
#include "record/fen.h"

bool samePosition(const ChessPosition& a, const ChessPosition& b) {
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece &p = a.board[sq], &q = b.board[sq];
        if (p.kind != q.kind || (p.kind != EMPTY && p.team != q.team)) return false;
    }
    return a.rules == b.rules && a.toMove == b.toMove && a.castling == b.castling && a.enPassant == b.enPassant &&
           a.halfMoveClock == b.halfMoveClock && a.fullMoveNumber == b.fullMoveNumber;
}
