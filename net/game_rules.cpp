/*
 * Answers questions about one game by unpacking its stored position into a temporary ChessPosition
 * and passing that to the chess rules. After construction only reset() and apply() replace the
 * stored position; the const methods work on copies. The draw history belongs to the caller's
 * DrawTracker: recordMove() hands it the position as it stands, so after a successful apply() that
 * is the position the move led to.
 */
#include "net/game_rules.h"

#include <cstring>
#include <vector>

#include "chess/position.h"
#include "chess/rules.h"

GameRules::GameRules() : position_(packPosition(startPosition(DEFAULT_RULES))) {}

ChessPosition GameRules::unpacked() const {
    ChessPosition position;
    unpackPosition(position_, position);
    return position;
}

// A non-null `start` must point to a whole board, as sizeof position.board bytes are copied from
// it.
void GameRules::reset(RuleSet rules, const ChessPiece* start) {
    ChessPosition position = startPosition(rules);
    if (start) {
        std::memcpy(position.board, start, sizeof position.board);
        position.castling = 0;  // a set-up position keeps no castling rights
    }
    position_ = packPosition(position);
}

RuleSet GameRules::rules() const { return RuleSet(position_.rules); }
void GameRules::board(Board& out) const { unpackBoard(position_, out); }
Team GameRules::toMove() const { return Team(position_.toMove); }

int GameRules::destinations(int row, int col, int rows[], int cols[], int max) const {
    if (!onBoard(row, col)) return 0;
    const ChessPiece piece = at(row, col);
    if (piece.kind == EMPTY) return 0;
    if (rules() == RuleSet::Classic) {
        Board board;
        unpackBoard(position_, board);
        return getValidMoves(board, row, col, rows, cols, 0);
    }
    ChessPosition asked = unpacked();
    if (piece.team != asked.toMove) {
        // The other side's moves as if it were on turn: no en passant then.
        asked.toMove = Team(piece.team);
        asked.enPassant = NO_SQUARE;
    }
    int n = 0;
    for (const Move& m : legalMovesFrom(asked, row, col)) {
        // Only the last stored square is compared, so this relies on the promotions to one square
        // being listed next to each other: four such moves become one destination.
        if (n > 0 && rows[n - 1] == m.toRow && cols[n - 1] == m.toCol) continue;  // the other promotions
        if (n == max) break;
        rows[n] = m.toRow;
        cols[n] = m.toCol;
        ++n;
    }
    return n;
}

Move GameRules::completed(const Move& move) const {
    if (rules() == RuleSet::Classic) return move;  // no promotion to fill in: nothing to unpack
    return withDefaultPromotion(unpacked(), move);
}

// The kind is taken before applyMove() changes the position, since it describes the move on the
// board it was made from. The packed position is replaced only after both checks pass, so a
// refused move touches only the local copy.
MoveEffect GameRules::apply(const Move& move) {
    ChessPosition position = unpacked();
    const MoveKind kind = moveKind(position, move);
    if (kind == MoveKind::Illegal || !applyMove(position, move)) return MoveEffect::Illegal;
    position_ = packPosition(position);
    const bool special = kind == MoveKind::Castling || kind == MoveKind::EnPassant || kind == MoveKind::Promotion;
    return special ? MoveEffect::Special : MoveEffect::Plain;
}

BoardVerdict GameRules::verdict() const {
    switch (gameState(unpacked())) {
        case GameState::Checkmate: return BoardVerdict::Checkmate;
        case GameState::Stalemate: return BoardVerdict::Stalemate;
        default: return BoardVerdict::Playing;
    }
}

// A bare king is settled from the packed squares alone. The first other piece of `side` passes the
// question to deadPosition(), which judges the whole position: with king and bishop against king,
// the bishop's side is decided there, the other side by the loop.
bool GameRules::cannotMate(Team side) const {
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece p = packedSquare(position_, sq);
        if (p.kind != EMPTY && p.kind != KING && p.team == side) return deadPosition(unpacked());
    }
    return true;
}

void GameRules::resetDraws(DrawTracker& draws) const { draws.reset(unpacked()); }

void GameRules::recordMove(DrawTracker& draws, bool captureOrPawnMove) const {
    draws.recordMove(unpacked(), captureOrPawnMove);
}
