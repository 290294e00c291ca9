/*
 * Defines the globals of the window's game, and picks the client or the side that acts in it.
 */
#include "game/session.h"

ChessPiece board[BOARD_SQUARES];

ChessClient clients[NUM_CLIENTS];

int localGame = 0;
int watching = 0;
int ai = 0;
Team aiTeam = WHITE;
int computerBoth = 0;
LevelSettings computerLevel = DEFAULT_LEVEL;

ChessClient& clientFor(int team) { return localGame && clients[0].team != team ? clients[1] : clients[0]; }

Team playingSide() { return localGame ? clients[0].turn : clients[0].team; }
