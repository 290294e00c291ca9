#pragma once
// The "settings" file (parsed by config/settings.h) read into the globals
// userName, modelDir, fontFile, fpDir, automaticDraws and computerLevel
// (app/session.h).
#include "config/settings.h"

constexpr int USER_NAME_SIZE = 64;
constexpr int PATH_SIZE = 256;
extern char userName[USER_NAME_SIZE];
extern char modelDir[PATH_SIZE];
extern char fontFile[PATH_SIZE];
extern char fpDir[PATH_SIZE];
extern bool automaticDraws;  // key "drawRules": the hosted server's automatic draws

// Reads "settings" from the working directory.
void readSettings();

// Same, from any path; used by tests.
void readSettingsFile(const char* path);
