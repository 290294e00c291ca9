#include "net/game_rules.h"

#include <cstring>
#include <vector>

#include "chess/position.h"
#include "chess/rules.h"

GameRules::GameRules() : position_(new ChessPosition(startPosition(DEFAULT_RULES))) {}
GameRules::~GameRules() = default;
GameRules::GameRules(const GameRules& other) : position_(new ChessPosition(*other.position_)) {}
GameRules& GameRules::operator=(const GameRules& other) {
    *position_ = *other.position_;
    return *this;
}

void GameRules::reset(RuleSet rules, const ChessPiece* start) {
    *position_ = startPosition(rules);
    if (start) {
        std::memcpy(position_->board, start, sizeof position_->board);
        position_->castling = 0;  // a set-up position keeps no castling rights
    }
}

RuleSet GameRules::rules() const { return position_->rules; }
const Board& GameRules::board() const { return position_->board; }
Team GameRules::toMove() const { return position_->toMove; }

int GameRules::destinations(int row, int col, int rows[], int cols[], int max) const {
    if (!onBoard(row, col)) return 0;
    const ChessPiece& piece = position_->board[row * 8 + col];
    if (piece.kind == EMPTY) return 0;
    if (position_->rules == RuleSet::Classic) {
        Board board;
        std::memcpy(board, position_->board, sizeof board);
        return getValidMoves(board, row, col, rows, cols, 0);
    }
    ChessPosition asked = *position_;
    if (piece.team != asked.toMove) {
        // The other side's moves as if it were on turn: no en passant then.
        asked.toMove = Team(piece.team);
        asked.enPassant = NO_SQUARE;
    }
    int n = 0;
    for (const Move& m : legalMovesFrom(asked, row, col)) {
        if (n > 0 && rows[n - 1] == m.toRow && cols[n - 1] == m.toCol) continue;  // the other promotions
        if (n == max) break;
        rows[n] = m.toRow;
        cols[n] = m.toCol;
        ++n;
    }
    return n;
}

Move GameRules::completed(const Move& move) const { return withDefaultPromotion(*position_, move); }

MoveEffect GameRules::apply(const Move& move) {
    const MoveKind kind = moveKind(*position_, move);
    if (kind == MoveKind::Illegal || !applyMove(*position_, move)) return MoveEffect::Illegal;
    const bool special = kind == MoveKind::Castling || kind == MoveKind::EnPassant || kind == MoveKind::Promotion;
    return special ? MoveEffect::Special : MoveEffect::Plain;
}

BoardVerdict GameRules::verdict() const {
    switch (gameState(*position_)) {
        case GameState::Checkmate: return BoardVerdict::Checkmate;
        case GameState::Stalemate: return BoardVerdict::Stalemate;
        default: return BoardVerdict::Playing;
    }
}

bool GameRules::cannotMate(Team side) const {
    for (const ChessPiece& p : position_->board)
        if (p.kind != EMPTY && p.kind != KING && p.team == side) return deadPosition(*position_);
    return true;
}

void GameRules::resetDraws(DrawTracker& draws) const { draws.reset(*position_); }

void GameRules::recordMove(DrawTracker& draws, bool captureOrPawnMove) const {
    draws.recordMove(*position_, captureOrPawnMove);
}
