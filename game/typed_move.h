#pragma once
// A move typed in SAN ("e4", "Nf3", "exd5", "O-O", "e8=Q") or in the
// coordinates engines write ("e2e4", "e7e8q"), read against a position of
// either rule set. A small library of its own: it needs only the rules and
// the notation.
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
