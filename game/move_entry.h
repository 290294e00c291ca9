#pragma once
// The move line: a move typed in SAN ("e4", "Nf3", "exd5", "O-O", "e8=Q") or
// in the coordinates engines write ("e2e4", "e7e8q"), read against the
// position on the board and played as a click plays it. Nothing here draws.
#include <string>

#include "chess/move.h"
#include "chess/position.h"

// The move `text` names in the position, or why it names none: "e5 is not
// legal here", "Nd2 is ambiguous: Nbd2 or Nfd2", "e7e8 is ambiguous: e7e8q,
// e7e8r, e7e8b or e7e8n" (a standard promotion needs its piece).
struct TypedMove {
    bool found = false;
    Move move{-1, -1, -1, -1};
    std::string why;
};
TypedMove readTypedMove(const ChessPosition& position, const std::string& text);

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
