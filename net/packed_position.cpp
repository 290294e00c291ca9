/*
 * Converts a position to and from its packed form. packPosition() and packedSquare() hold the two
 * halves of the square's bit layout and must change together; both unpacking functions go through
 * packedSquare(), so the decoding exists once.
 */
#include "net/packed_position.h"

#include "chess/position.h"

PackedPosition packPosition(const ChessPosition& position) {
    PackedPosition p;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece& piece = position.board[sq];
        // Kind 5, team 1 and index 2 give 5 | 8 | 32 = 45; packedSquare() gets them back as 45 &
        // 7, 45 >> 3 & 1 and 45 >> 4. The masks keep a field from spilling into its neighbour.
        p.squares[sq] = uint8_t((piece.kind & 0x7) | (piece.team & 0x1) << 3 | (piece.index & 0xf) << 4);
    }
    p.rules = uint8_t(position.rules);
    p.toMove = uint8_t(position.toMove);
    p.castling = position.castling;
    p.enPassant = int8_t(position.enPassant);
    p.halfMoveClock = position.halfMoveClock;
    p.fullMoveNumber = position.fullMoveNumber;
    return p;
}

ChessPiece packedSquare(const PackedPosition& packed, int square) {
    const uint8_t code = packed.squares[square];
    return {int32_t(code & 0x7), int32_t(code >> 3 & 0x1), uint8_t(code >> 4)};
}

void unpackBoard(const PackedPosition& packed, Board& out) {
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) out[sq] = packedSquare(packed, sq);
}

void unpackPosition(const PackedPosition& packed, ChessPosition& out) {
    unpackBoard(packed, out.board);
    out.rules = RuleSet(packed.rules);
    out.toMove = Team(packed.toMove);
    out.castling = packed.castling;
    out.enPassant = packed.enPassant;
    out.halfMoveClock = packed.halfMoveClock;
    out.fullMoveNumber = packed.fullMoveNumber;
}
