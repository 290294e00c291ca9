#pragma once
// What the player does to a game as a whole, by key or by button: resign
// (after a confirmation), offer or accept a draw, ask for or accept a
// rematch, take a move back, let the computer play both sides, change the
// computer player's level.
//
// In a local game both players sit at this window, and each action is taken
// for a side: resigning and offering a draw for the side on turn, accepting
// for the side the offer was made to. A draw therefore needs the draw key
// once for each side, as across the table: one player offers, the other
// accepts. A rematch is asked for both sides at once, and a move can be taken
// back at any time.
#include "chess/board.h"

// R: asks for the confirmation of a resignation, or gives it when asked.
void resignKey();
// y: confirms a resignation that was asked for; nothing otherwise.
void confirmKey();
// Any key but R and y while a resignation waits for its confirmation.
void cancelResign();
bool resignPending();

// D: accepts the draw offered to this player (in a local game, to either
// side); otherwise offers one.
void drawKey();
// Declines the draw offered: the question goes away; the offer lapses as
// the game goes on.
void declineDraw();

// N: after a game, asks for a rematch or accepts the one asked for; when no
// rematch can happen (the opponent left, the connection is gone) looks for a
// new opponent; without a connection, connects again.
void rematchKey();
// Whether the opponent of the game just ended can still play a rematch.
bool rematchPossible();
// A new opponent was asked for and has not come yet.
bool seekingOpponent();
// Connects client 0 again to the server last tried (not in a local game).
void reconnect();
// u: takes the last move back in a local game, and switches the computer
// player off.
void takeBackKey();
// A: switches the computer player on or off; in a local game it then plays
// the side on turn when it was switched on.
void computerPlayerKey();
// B: in a local game, switches the computer player on for both sides, or off.
void computerBothKey();

// L (step 1) and the level row's "-" and "+": the computer player's next or
// previous level, in the order of chess/levels.h, round from 8 to classic.
// A search already running keeps its level. While an outside engine plays,
// the levels are not used and a message says so.
void stepComputerLevel(int step);
// Shows the computer player in the level row: its level, or the engine's name.
void showComputerPlayer();

// State of the actions in the current game, for the panels.
bool ownDrawOfferStands();  // this player's offer, not yet answered (networked game)
bool ownRematchAsked();
// The client whose opponent's draw offer stands unanswered, or -1.
int drawOfferedTo();

// The game's events as the actions need them: a new game clears everything;
// a move voids the draw offers of the side that moved; a new offer is shown
// even after an earlier one was declined.
void resetGameActions();
void noteMoveBy(int team);
void noteDrawOffered();

// Gives the game buttons, the level row, the banner's rematch button and the
// question's two buttons their actions, and shows the level. Called once the panels are built.
void connectGameButtons();

// Whether client 0's game has ended (a result or a game-over message came).
bool gameIsOver();
