#pragma once
// A game position under one of the rule sets (chess/rule_set.h), and the
// rules over it: the moves, applying one, check, the end of the game.
//
// Classic positions follow chess/rules.h to the letter (its move order, its
// king that may be taken; castling and en passant never arise). Standard
// positions add the castling rights, the en passant square and promotion by
// choice, and the king attacks its neighbours. Both keep the pieces on the
// same Board as every other part of the game, with the index bytes carried
// along; a promoted piece takes the lowest index free among its new kind.
// Nothing here prints.
#include <cstdint>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/castling.h"
#include "chess/move.h"
#include "chess/rule_set.h"

constexpr int NO_SQUARE = -1;

struct ChessPosition {
    RuleSet rules = DEFAULT_RULES;
    Board board = {};
    Team toMove = WHITE;
    uint8_t castling = 0;      // CastlingRight bits still held; always 0 in classic
    int enPassant = NO_SQUARE;  // square (row * 8 + column) the last double step passed, when a pawn can take there
    int halfMoveClock = 0;     // plies since the last capture or pawn move
    int fullMoveNumber = 1;    // 1 at the start, one more after each move of BLACK
};

// initBoard's position, WHITE to move, all castling rights in standard.
ChessPosition startPosition(RuleSet rules);

// Why this board cannot be played by standard rules ("" when it can): each
// side needs exactly one king, no pawn may stand on a first or last row, and
// the side not on turn may not be in check.
std::string standardPositionError(const ChessPosition& position);

// Legal moves of the side to move. Classic: squares 0..63, each in
// getValidMoves order (the computer player's order). Standard: by source
// square, then destination; a promotion is listed once per piece: queen,
// rook, bishop, knight.
std::vector<Move> legalMoves(const ChessPosition& position);
// The legal moves of the piece on (row, col), in the same order; none when it
// is not a piece of the side to move.
std::vector<Move> legalMovesFrom(const ChessPosition& position, int row, int col);

// The move with the promotion filled in as QUEEN when a standard pawn reaches
// its last row without one (a move sent without the piece); else unchanged.
Move withDefaultPromotion(const ChessPosition& position, const Move& move);

bool isLegal(const ChessPosition& position, const Move& move);

// What a legal move does besides moving one piece; Illegal for others.
enum class MoveKind { Illegal, Plain, Capture, Castling, EnPassant, Promotion };
MoveKind moveKind(const ChessPosition& position, const Move& move);

// Plays a legal move: the board, the side to move, castling rights, en passant
// square and clocks. Returns false and changes nothing for an illegal move.
bool applyMove(ChessPosition& position, const Move& move);

// Whether the side to move is in check (classic: as incheck, a side without a
// king counts as in check).
bool inCheck(const ChessPosition& position);

enum class GameState { Playing, Checkmate, Stalemate };
// For the side to move: checkmate or stalemate when it has no legal move.
GameState gameState(const ChessPosition& position);

// Neither side can ever mate, by the table of chess/draws.h (the same for both
// rule sets: kings alone, king and one minor piece, bishops of one colour).
bool deadPosition(const ChessPosition& position);

// Same pieces (kind and team) on every square, same side to move, castling
// rights and en passant square: the position identity of the repetition rule.
bool samePlacement(const ChessPosition& a, const ChessPosition& b);

// FEN: "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1". Castling
// rights whose king or rook is not on its first square, and an en passant
// square where no pawn can take, are dropped (as other engines do); missing
// clocks read as 0 and 1. Standard positions must pass standardPositionError.
// Classic positions write "-" for both fields. False with a message on bad text.
bool parseFen(const std::string& text, RuleSet rules, ChessPosition& position, std::string& error);
std::string fenOf(const ChessPosition& position);
