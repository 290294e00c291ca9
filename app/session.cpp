/*
 * Defines the board, server, clients and mode flags as shared globals.
 */
#include "app/session.h"

ChessPiece board[BOARD_SQUARES];

ChessServer chessServer;
ChessClient clients[NUM_CLIENTS];

int localGame = 0;
int ai = 0;
