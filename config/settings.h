#pragma once
// The "settings" file: lines that begin with a key ("modelDir", "fontFile",
// "name", "fpDir", "drawRules", "level") followed by one word, which becomes
// that key's value.
#include "chess/levels.h"

struct Settings {
    static constexpr int NAME_SIZE = 64;   // terminator included
    static constexpr int PATH_SIZE = 256;  // terminator included

    char userName[NAME_SIZE];  // key "name"
    char modelDir[PATH_SIZE];
    char fontFile[PATH_SIZE];
    char fpDir[PATH_SIZE];
    // Key "drawRules", "on" or "off": whether the server this game hosts ends
    // games drawn by repetition, fifty moves or dead material.
    bool automaticDraws = true;
    // Key "level": the computer player's level (chess/levels.h).
    LevelSettings level = DEFAULT_LEVEL;
};

// Reads the file at path into settings. A key matches a line that begins with
// it (so "names" sets "name"; the first key in the order above wins), and its
// value is the first word after the key, cut to fit and stripped of one pair
// of quotes; "drawRules" takes "on" or "off" and keeps its value on any other
// word, printing "drawRules is on or off, not <word>". Keys the file does not
// set keep their values. Prints "no settings file" when the file cannot be
// opened, else "got fontfile" for each fontFile line and "fpDir:<value>" at
// the end.
void readSettingsFile(const char* path, Settings& settings);

// Strips one pair of surrounding double quotes in place.
void removeQuotes(char* s);
