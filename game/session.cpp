#include "game/session.h"

ChessPiece board[BOARD_SQUARES];

ChessClient clients[NUM_CLIENTS];

int localGame = 0;
int ai = 0;
int computerBoth = 0;
LevelSettings computerLevel = DEFAULT_LEVEL;
