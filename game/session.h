#pragma once
// The game this window takes part in: the board it shows and its connections
// to the server.
#include "chess/board.h"
#include "chess/levels.h"
#include "net/chessclient.h"

extern ChessPiece board[BOARD_SQUARES];  // the board shown on screen

// Client 0 is this player; client 1 is the second player of a local game.
constexpr int NUM_CLIENTS = 2;
extern ChessClient clients[NUM_CLIENTS];

extern int localGame;  // started without arguments: both sides play here
extern int watching;   // a spectator's window: it follows a game and plays none

// The client that acts for `team` in this window: in a local game the one
// seated on that side, else client 0.
ChessClient& clientFor(int team);
// The side this window plays now: the side on turn in a local game, where
// both sides play here, else client 0's side.
Team playingSide();
extern int ai;         // the computer player moves for client 0's side
extern Team aiTeam;    // local game: the side `ai` moves for, the one on turn when it was switched on
extern int computerBoth;  // local game: the computer player moves for both sides
// The computer player's level: the settings file's "level", then --level,
// then the options panel and the key change it.
extern LevelSettings computerLevel;
