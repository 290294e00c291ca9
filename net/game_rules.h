#pragma once
// The rules of one refereed game: its position under the game's rule set
// (chess/position.h), seen as the referee needs it. Kept apart from the
// referee's own header so that the two stay small. The position is kept
// packed (net/packed_position.h) and unpacked on the stack for each question
// asked of it: a server of thousands of games keeps 76 bytes a game, not 790.

#include "chess/board.h"
#include "chess/draws.h"
#include "chess/move.h"
#include "chess/rule_set.h"
#include "net/packed_position.h"

// What a legal move did to the board beyond moving one piece: castling, en
// passant and promotion change squares the move's two squares do not tell,
// so the whole board is sent again after them.
enum class MoveEffect { Illegal, Plain, Special };

// The side to move has no legal move: mated or stalemated.
enum class BoardVerdict { Playing, Checkmate, Stalemate };

struct ChessPosition;

class GameRules {
public:
    GameRules();

    // A new game by `rules`, from the initial position or from `start`, white to move.
    void reset(RuleSet rules, const ChessPiece* start);
    RuleSet rules() const;
    void board(Board& out) const;
    ChessPiece at(int row, int col) const { return packedSquare(position_, row * 8 + col); }
    Team toMove() const;

    // The destinations of the piece on (row, col), each once, in the rules'
    // order, whichever side is on turn (a player may look at its moves
    // while the other thinks); at most `max`.
    int destinations(int row, int col, int rows[], int cols[], int max) const;
    // The move as it is played: a pawn move to the last row without a piece
    // promotes to a queen in standard games.
    Move completed(const Move& move) const;
    // Plays a legal move; Illegal (and nothing changes) for any other.
    MoveEffect apply(const Move& move);
    BoardVerdict verdict() const;
    // `side` could never mate by any series of legal moves: its king alone,
    // or a dead position by the table of the rules.
    bool cannotMate(Team side) const;

    // The draw rules' history, with what repeats under these rules.
    void resetDraws(DrawTracker& draws) const;
    void recordMove(DrawTracker& draws, bool captureOrPawnMove) const;

private:
    ChessPosition unpacked() const;

    PackedPosition position_;
};
