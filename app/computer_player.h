#pragma once
// The computer player: for client 0's side while `ai` is set, and for both
// sides of a local game while `computerBoth` is set.

// One computer move for client 0's side now (the key for a computer move).
void computerMoveNow();

// The computer player's share of a timer tick: while it is switched on and a
// side it plays is on turn, it searches and sends one move, then waits for
// the turn to change, or for the server to refuse the move, before it moves
// again. Playing both sides, it waits until the last move has been shown. It
// stays still once the game is over.
void computerPlayerTick();
