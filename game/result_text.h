#pragma once
// How a game's end is put into words: the banner's headline ("White wins by
// checkmate", "Draw by threefold repetition", "Black resigned"), and the
// Result and Termination of its record.
#include <string>

#include "net/protocol.h"

// "White" or "Black", as a headline names a side.
const char* sideName(int team);

std::string resultHeadline(GameOutcome outcome, GameEnding ending);

// The PGN result token: "1-0", "0-1" or "1/2-1/2".
const char* pgnResult(GameOutcome outcome);

// The PGN Termination tag: "abandoned" for a game a player left, else "normal".
const char* pgnTermination(GameEnding ending);

// The outcome a PGN result token stands for; false for "*" and anything else.
bool outcomeOfPgnResult(const std::string& result, GameOutcome& outcome);

// The result as the player at `team` sees it: "You won", "You lost" or "".
std::string personalResult(GameOutcome outcome, int team);
