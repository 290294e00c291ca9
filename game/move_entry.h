#pragma once
// The move line: a typed move (game/typed_move.h) read against the position
// on the board and played as a click plays it. Nothing here draws.
#include <string>

#include "game/typed_move.h"

// The line being typed, opened by its key and closed by Escape or a move played.
struct MoveLine {
    bool open = false;
    std::string text;
};
MoveLine& moveLine();

// Characters the line holds at most: the longest move text is "Qa1xh8+" and
// some room for spaces and a slip.
constexpr size_t MOVE_LINE_LIMIT = 16;

// Plays the move on the line for the side this window plays, through the
// client of the side on turn, as a click would. True when it went out; else
// `why` says what stops it and the line stays as it is.
bool playMoveLine(std::string& why);
