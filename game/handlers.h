#pragma once
// Reactions to client 0's events. The first four are given to client 0 in
// serve and connect modes; attachGameHandlers adds the whole-game ones.
#include "net/chessclient.h"

void onConnected(ChessClient* client);
void onCapture(ChessClient* client, ChessPiece captured, ChessPiece capturer);
void onText(ChessClient* client, char* text);
void onGameOver(ChessClient* client, CH_GAME_OVER_REASON reason);

// A game begins (the join reply, also of a rematch) in a local game: its
// record and panels start afresh; no message, and the view stays where it is.
void onLocalGameBegins(ChessClient* client);
// A move, with the board before it: recorded, and it voids the mover's offers.
void onMove(ChessClient* client, const ChessPiece (&before)[64], WireMove move);
// The game's result: recorded; the banner shows it.
void onResult(ChessClient* client, GameOutcome outcome, GameEnding ending);
// An offer or a take-back from the server.
void onNotice(ChessClient* client, int type);

// Gives the clients the whole-game handlers: client 0 all of them, and in a
// local game client 1 the notices (offers made to the other side) and client 0
// the start of each game.
void attachGameHandlers(int localGame);

// Client 0 as this player: a fresh connection on the shown board, named by
// the settings, with the event handlers of a networked game.
void makePlayerClient();

// The side the view faces: turned half round when a game is played as the
// black side, and back for a game as the white side.
void faceSide(int team);
