/*
 * Recognises a promotion, maps keys to pieces and holds one move until its piece is known. The
 * holder is a single shared object: setting waiting, with the squares and side, arms it, and
 * sendPendingPromotion disarms it.
 */
#include "game/promotion.h"

#include "game/outgoing.h"
#include "game/session.h"

bool isPromotionMove(const ChessPiece* board, int fromRow, int fromCol, int toRow) {
    // Keeps the index below inside the board.
    if (!onBoard(fromRow, fromCol)) return false;
    const ChessPiece& piece = board[fromRow * 8 + fromCol];
    // WHITE's pawns go up toward row 0, BLACK's down toward row 7.
    const int lastRow = piece.team == WHITE ? 0 : 7;
    return piece.kind == PAWN && toRow == lastRow;
}

PieceKind promotionPieceOfKey(unsigned char key) {
    switch (key) {
        case 'q': return QUEEN;
        case 'r': return ROOK;
        case 'b': return BISHOP;
        case 'n': return KNIGHT;
        default: return EMPTY;
    }
}

PendingPromotion& pendingPromotion() {
    static PendingPromotion pending;
    return pending;
}

bool sendPendingPromotion(int piece) {
    PendingPromotion& pending = pendingPromotion();
    if (!pending.waiting) return false;
    // Cleared before sending, so a second key or click sends nothing.
    pending.waiting = false;
    sendMove(clientFor(pending.side), pending.fromRow, pending.fromCol, pending.toRow, pending.toCol, piece);
    return true;
}
