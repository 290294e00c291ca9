#pragma once
// What the archive's two readers (SQLite and PostgreSQL) share.
#include <string>

#include "web/game_json.h"

// A LIKE pattern that matches `text` anywhere, its wildcards taken literally (escape '\').
std::string containsPattern(const std::string& text);
// The game's rules and moves, read back from its PGN (left as they are when it cannot be read).
void readMoves(long id, const std::string& pgn, GameFacts& facts);
