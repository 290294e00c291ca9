#pragma once
// The computer player moving for client 0's side.

// One computer move now (the key for a computer move).
void computerMoveNow();

// The computer player's share of a timer tick: while it is switched on and
// client 0's side is on turn, it searches and sends one move, then waits for
// the turn to change, or for the server to refuse the move, before it moves again.
void computerPlayerTick();
