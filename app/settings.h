#pragma once
// The "settings" file (parsed by config/settings.h) read into the globals
// userName, modelDir, fontFile and fpDir.
#include "config/settings.h"

// Reads "settings" from the working directory.
void readSettings();

// Same, from any path; used by tests.
void readSettingsFile(const char* path);
