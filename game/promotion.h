#pragma once
// A pawn's move to its last row in a standard game waits here for the piece
// the player chooses (a click on one of the four shown, or q, r, b or n)
// before it goes out as a five-byte move.
#include "chess/board.h"

struct PendingPromotion {
    bool waiting = false;
    int fromRow = -1, fromCol = -1, toRow = -1, toCol = -1;
    Team side = WHITE;
};

// The four pieces offered, in the order they are shown.
constexpr PieceKind PROMOTION_CHOICES[4] = {QUEEN, ROOK, BISHOP, KNIGHT};

// Whether moving the piece at from to `to` on board is a promotion: a pawn
// reaching the far row of its side.
bool isPromotionMove(const ChessPiece* board, int fromRow, int fromCol, int toRow);

// The piece a key chooses: 'q', 'r', 'b' or 'n' ; EMPTY for any other key.
PieceKind promotionPieceOfKey(unsigned char key);

// The promotion this window waits on, if any.
PendingPromotion& pendingPromotion();

// Sends the waiting promotion as a five-byte move with `piece` and stops
// waiting; false when none waits.
bool sendPendingPromotion(int piece);
