#pragma once
// Reactions to client 0's events in serve and connect modes.
#include "net/chessclient.h"

void onConnected(ChessClient* client);
void onCapture(ChessClient* client, ChessPiece captured, ChessPiece capturer);
void onText(ChessClient* client, char* text);
void onGameOver(ChessClient* client, CH_GAME_OVER_REASON reason);
