/*
 * Loads settings by way of a temporary Settings: the globals are copied in, the parser runs over
 * it, and the fields are copied back. Because the current values go in first, whatever the parser
 * leaves untouched returns unchanged, so the initializers here act as defaults.
 */
#include "app/settings.h"

#include <cstring>

#include "app/session.h"

char userName[USER_NAME_SIZE] = "Player 1";
char modelDir[PATH_SIZE] = "/usr/scratch/tarrowby/chessmodelsforgame/";
char fontFile[PATH_SIZE] = "../../zelk/src/fonts/ap.ttf";
char fpDir[PATH_SIZE] = "../vorn/";
bool automaticDraws = true;

namespace {

// Copies between a global and its field of Settings, which have the same size.
template <size_t N, size_t M>
void copyValue(char (&to)[N], const char (&from)[M]) {
    // memcpy below takes N bytes, so a smaller source would be read past its end.
    static_assert(N == M, "a settings global and its field differ in size");
    std::memcpy(to, from, N);
}

}  // namespace

void readSettingsFile(const char* path) {
    Settings settings;
    copyValue(settings.userName, userName);
    copyValue(settings.modelDir, modelDir);
    copyValue(settings.fontFile, fontFile);
    copyValue(settings.fpDir, fpDir);
    settings.automaticDraws = automaticDraws;
    settings.level = computerLevel;
    // Two arguments select the parser's overload, so this is not recursion.
    readSettingsFile(path, settings);
    copyValue(userName, settings.userName);
    copyValue(modelDir, settings.modelDir);
    copyValue(fontFile, settings.fontFile);
    copyValue(fpDir, settings.fpDir);
    automaticDraws = settings.automaticDraws;
    computerLevel = settings.level;
}

void readSettings() { readSettingsFile("settings"); }
