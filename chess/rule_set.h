#pragma once
// The two rule sets a game can be played by. `classic` is the game's own
// (chess/rules.h): no castling, no en passant, no promotion, and kings do not
// attack, so one king may take the other. `standard` is chess as played
// everywhere else. Classic stays the default.
#include <string>

enum class RuleSet { Classic = 0, Standard = 1 };

constexpr RuleSet DEFAULT_RULES = RuleSet::Classic;

// "classic" or "standard".
const char* ruleSetName(RuleSet rules);

// Reads "classic" or "standard"; false with a message naming both otherwise.
bool parseRuleSet(const std::string& text, RuleSet& rules, std::string& error);
