#pragma once
// The "settings" file: lines that begin with a key ("modelDir", "fontFile",
// "name", "fpDir") followed by one word, which becomes that key's value.

struct Settings {
    static constexpr int NAME_SIZE = 64;   // terminator included
    static constexpr int PATH_SIZE = 256;  // terminator included

    char userName[NAME_SIZE];  // key "name"
    char modelDir[PATH_SIZE];
    char fontFile[PATH_SIZE];
    char fpDir[PATH_SIZE];
};

// Reads the file at path into settings. A key matches a line that begins with
// it (so "names" sets "name"; the first key in the order above wins), and its
// value is the first word after the key, cut to fit and stripped of one pair
// of quotes; keys the file does not set keep their values. Prints "no
// settings file" when the file cannot be opened, else "got fontfile" for each
// fontFile line and "fpDir:<value>" at the end.
void readSettingsFile(const char* path, Settings& settings);

// Strips one pair of surrounding double quotes in place.
void removeQuotes(char* s);
