#pragma once
// Messages the application sends. Each goes out only while client 0 has
// joined, also when it is sent through client 1.
#include "net/chessclient.h"

void sendValidMovesRequest(ChessClient& client, int row, int col);
// With a promotion piece (ROOK, KNIGHT, BISHOP or QUEEN) the move has five
// bytes, its last the piece; without one (EMPTY) the four of every move.
void sendMove(ChessClient& client, int fromRow, int fromCol, int toRow, int toCol, int promotion = 0);
void sendText(ChessClient& client, const char* text, int len);
void sendPing(ChessClient& client, double now);

// The whole-game messages, without payload. Which client sends them is the
// caller's choice: in a local game, the client of the side that acts.
void sendResign(ChessClient& client);
void sendDrawOffer(ChessClient& client);  // offers a draw, or accepts the opponent's offer
void sendRematch(ChessClient& client);    // asks for a rematch, or accepts the opponent's request
void sendTakeBack(ChessClient& client);   // local game: takes the last move back
void sendJoin(ChessClient& client);
void sendQuit(ChessClient& client);       // leaving: the server ends the game for the opponent       // after a game: asks the public server for a new opponent
