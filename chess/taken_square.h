#pragma once
// Where the piece a move takes stands, for drawing it as it goes.
#include "chess/board.h"

// The square (row * 8 + column) of what a move from (fromRow, fromCol) to
// (toRow, toCol) takes: its destination, but under standard rules a pawn
// stepping aside onto an empty square takes en passant, the pawn beside its source.
inline int takenSquare(const ChessPiece* before, bool standardRules, int fromRow, int fromCol, int toRow, int toCol) {
    const bool enPassant = standardRules && before[fromRow * 8 + fromCol].kind == PAWN &&
                           before[toRow * 8 + toCol].kind == EMPTY && fromCol != toCol;
    return (enPassant ? fromRow : toRow) * 8 + toCol;
}
