#pragma once
// The computer player: for client 0's side while `ai` is set (in a local
// game for `aiTeam`, the side on turn when it was switched on), and for both
// sides of a local game while `computerBoth` is set, at computerLevel
// (app/session.h). It searches on a worker thread (app/computer_search.h);
// the timer's tick sends the move it found.

#include <string>

#include "chess/rule_set.h"
#include "uci/engine_setup.h"

// Makes the outside engine the computer player (--engine, the settings'
// "engine"). It is started now and greeted off the window's thread; until
// its greeting is over the computer player waits, and once it fails (at the
// start or in a game) a message says why, the computer player is switched
// off and the levels play again when it is switched back on. `rules` are
// those of the game this window hosts, or null for a game joined.
void startComputerEngine(const uci::EngineSetup& setup, const RuleSet* rules);

// What the level row shows: the engine's "id name" while it plays, else the level.
std::string computerPlayerName();
// An outside engine plays (or is being started) in place of the levels.
bool computerEngineInUse();

// One computer move for the side this window plays (playingSide(): in a
// local game the side on turn) - the key for a computer move: a
// search starts now and a later tick sends its move. If the board changes
// first (the opponent's move arrives), the search starts again on the new
// board; once the game is over, the move is dropped. Does nothing while a
// search is running.
void computerMoveNow();

// The computer player's share of a timer tick: while it is switched on and a
// side it plays is on turn, it starts a search, sends its move on the tick
// that finds it finished, then waits for the turn to change, or for the
// server to refuse the move, before it searches again: one move per turn.
// A search whose position has gone (a move, a take-back, a new game, the
// end of the game, the computer switched off) is stopped and its move
// dropped. Playing both sides, it waits until the last move has been shown.
// It stays still once the game is over.
void computerPlayerTick();

// A search is running or waits for the next tick to send its move.
bool computerPlayerThinking();

// Waits until the running search has finished; the next tick sends its move (tests).
void waitForComputerPlayer();

// Stops a running search and drops its move, and quits the engine (the window closes).
void stopComputerPlayer();
