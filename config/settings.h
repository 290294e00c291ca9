#pragma once
// The "settings" file: lines that begin with a key ("modelDir", "fontFile",
// "name", "fpDir", "drawRules", "shadows", "perPixelLighting", "level", "volume",
// "rules", "time", "coordinates", "theme", "engineOptions", "engine")
// followed by one word, which becomes that key's value; "engine" and
// "engineOptions" take the rest of the line instead.
#include <string>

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
    // Keys "shadows" and "perPixelLighting", "on" or "off": the drawing
    // options the game starts with (per-pixel lighting only where the driver
    // has the GPU programs).
    bool drawShadows = true;
    bool perPixelLighting = true;
    // Key "coordinates", "on" or "off": the files and ranks along the board.
    bool drawCoordinates = true;
    // Key "volume": the sounds' volume, 0 (silent) to 100.
    int volume = 100;
    // Keys "rules" and "time": the rule set ("classic" or "standard") and the
    // time control ("none" or "M+S") of the games this game hosts, as words
    // that the game checks.
    static constexpr int WORD_SIZE = 32;
    char rules[WORD_SIZE] = "classic";
    char time[WORD_SIZE] = "none";
    // Key "theme": the colour theme of the board and pieces, a word the game checks.
    char theme[WORD_SIZE] = "classic";
    // Key "engine": an outside UCI engine's command line, which plays for the
    // computer player in place of the levels; empty for none. Key
    // "engineOptions": its options, NAME=VALUE separated by ";".
    char engine[PATH_SIZE] = "";
    char engineOptions[PATH_SIZE] = "";
};

// Reads the file at path into settings. A key matches a line that begins with
// it (so "names" sets "name"; the first key in the order above wins), and its
// value is the first word after the key, cut to fit and stripped of one pair
// of quotes; "drawRules" takes "on" or "off" and keeps its value on any other
// word, printing "drawRules is on or off, not <word>"; "volume" takes a whole
// number 0-100 and keeps its value on anything else, printing
// "volume is 0 to 100, not <word>". Keys the file does not
// set keep their values. Prints "no settings file" when the file cannot be
// opened, else "got fontfile" for each fontFile line and "fpDir:<value>" at
// the end.
void readSettingsFile(const char* path, Settings& settings);

// Strips one pair of surrounding double quotes in place.
void removeQuotes(char* s);

// Whether the file at path can be read as a settings file: false, with the
// reason in `error`, when it exists but cannot be opened or is not text (holds
// a NUL byte). A missing file is no error here; readSettingsFile reports it.
bool settingsFileUsable(const char* path, std::string& error);

// Writes settings to path, replacing it only once the whole file is written
// (a temporary file renamed over it). Each line of the old file that sets a
// known key (by the reading rule above) gets that key's value; every other
// line is kept as it was; keys the old file lacks are added at its end.
// False with a message naming the file when it cannot be written.
bool writeSettingsFile(const char* path, const Settings& settings, std::string& error);
