#pragma once
// Messages the application sends. Each goes out only while client 0 has
// joined, also when it is sent through client 1.
#include "net/chessclient.h"

void sendValidMovesRequest(ChessClient& client, int row, int col);
void sendMove(ChessClient& client, int fromRow, int fromCol, int toRow, int toCol);
void sendText(ChessClient& client, const char* text, int len);
void sendPing(ChessClient& client, double now);
