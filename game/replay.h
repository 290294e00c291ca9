#pragma once
// A recorded game shown again (--replay FILE.pgn): the window opens on the
// game's start position, plays nothing, and steps through the moves with
// the arrow keys. The board shown is the position after the first `ply`
// moves; the move list marks the last of them.
#include <string>
#include <vector>

#include "net/protocol.h"
#include "record/pgn.h"

// Starts showing the game at its start position.
void startReplay(const GameRecord& game);
bool replayActive();

// Steps by `plies` (negative: back), staying within the game. A single step
// forward slides the piece as a move in play does.
void replayStep(int plies);
// Goes to the position after `ply` moves (0: the start), within the game.
void replayGoTo(int ply);

int replayPly();

// Space: plays the moves one a second from the position shown (from the
// start when the end is shown), or pauses. Stepping by hand goes on as well.
void toggleReplayAutoplay();
bool replayAutoplaying();
// Called each frame with the seconds since the last: steps when a second is
// up, and stops at the end of the game.
void advanceReplayAutoplay(double elapsed);
const GameRecord& replayGame();
// The game's moves in SAN.
const std::vector<std::string>& replayMoves();

// How the recorded game ended, read from its result, its Termination and its
// last position; false for a game without a result.
bool replayEnding(GameOutcome& outcome, GameEnding& ending);

// "Replay 3/40: Anna vs Bob": the moves shown of all, and the players.
std::string replayStatusLine();

// The clocks of a record that has them, after its first ply moves: each
// side's time as its last move left it ("  W 4:58  B 4:59"); empty without.
std::string replayClocksText(const GameRecord& game, size_t ply);
