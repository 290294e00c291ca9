#pragma once
// The board: 64 squares at row * 8 + column, row 0 is BLACK's back row.
// A square is empty when its kind is EMPTY; the team of an empty square is
// meaningless (some writers leave it as it was).
#include <cstdint>

enum PieceKind : int32_t { EMPTY = 0, ROOK = 1, KNIGHT = 2, BISHOP = 3, KING = 4, QUEEN = 5, PAWN = 6 };
enum Team : int32_t { BLACK = 0, WHITE = 1 };

constexpr int NUM_PIECE_KINDS = 7;
constexpr int NUM_TEAMS = 2;
constexpr int BOARD_SQUARES = 64;

struct ChessPiece {
    int32_t kind;
    int32_t team;
    uint8_t index;  // ordinal among the team's like pieces, carried along with moves
};

using Board = ChessPiece[BOARD_SQUARES];

extern float chessPieceScores[NUM_PIECE_KINDS];
extern char chessPieceNames[8][8];
extern char teamNames[NUM_TEAMS][8];

inline bool onBoard(int row, int col) { return row >= 0 && row < 8 && col >= 0 && col < 8; }
inline bool validKind(int32_t kind) { return kind >= EMPTY && kind <= PAWN; }
// A real piece of either side, safe to index the per-team, per-kind tables with.
inline bool isPiece(const ChessPiece& p) {
    return p.kind > EMPTY && p.kind <= PAWN && (p.team == BLACK || p.team == WHITE);
}
inline Team opponentOf(int32_t team) { return team != WHITE ? WHITE : BLACK; }

// Display name of a kind; out-of-range kinds get the empty eighth entry.
inline const char* pieceName(int32_t kind) { return chessPieceNames[validKind(kind) ? kind : 7]; }
// Display name of a team; anything other than BLACK reads as white.
inline const char* teamName(int32_t team) { return teamNames[team == BLACK ? BLACK : WHITE]; }
