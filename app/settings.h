#pragma once
// The "settings" file: lines that begin with a key ("modelDir", "fontFile",
// "name", "fpDir") followed by one word, stored into the matching global.

// Reads "settings" from the working directory.
void readSettings();

// Same, from any path; used by tests.
void readSettingsFile(const char* path);

// Strips one pair of surrounding double quotes in place.
void removeQuotes(char* s);
