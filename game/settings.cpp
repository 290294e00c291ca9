/*
 * Carries settings between a text file and the globals the game runs on. A read fills a Settings
 * record from the globals, lets the parser change it, copies it back and keeps it for saving.
 * Relative paths are resolved afterwards, in the globals alone, so the kept record holds them as
 * they were read. readSettings has to run before saveSettings, because it chooses the file that is
 * saved to.
 */
#include "game/settings.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "game/data_dirs.h"
#include "game/game_data_dir.h"
#include "game/session.h"
#include "game/view_state.h"
#include "theme/theme.h"

char userName[USER_NAME_SIZE] = "Player 1";
char modelDir[PATH_SIZE] = "/usr/scratch/tarrowby/chessmodelsforgame/";
char fontFile[PATH_SIZE] = "../../zelk/src/fonts/ap.ttf";
char fpDir[PATH_SIZE] = "../vorn/";
char boardImage[PATH_SIZE] = "board.png";
bool automaticDraws = true;
bool perPixelLighting = true;
int volumePercent = 100;
RuleSet hostedRules = DEFAULT_RULES;
TimeControl hostedTime;
const Theme* boardTheme = &THEMES[0];
char engineCommand[PATH_SIZE] = "";
char engineOptionList[PATH_SIZE] = "";

namespace {

// The values as the file gives them, folders unresolved: what saving writes
// back besides the options the game changes.
Settings fileValues;
// Empty means that there is no player's file: the defaults are read and saveSettings refuses.
std::string playerFile;

// Copies between a global and its field of Settings, which have the same size.
template <size_t N, size_t M>
void copyValue(char (&to)[N], const char (&from)[M]) {
    // memcpy takes the whole array, so with unequal sizes it would read or write past the end of
    // one, or cut the text before its terminator.
    static_assert(N == M, "a settings global and its field differ in size");
    std::memcpy(to, from, N);
}

// Puts the data folder before a relative path; a result that does not fit
// leaves the path as it is.
void inDataDir(char* path, const std::string& dataDir) {
    // An absolute path needs no folder, and an empty one must stay empty: with the folder in front
    // it would no longer read as unset.
    if (path[0] == '/' || path[0] == '\0') return;
    const std::string full = dataDir + "/" + path;
    // The terminator needs a place as well: 255 characters still fit in the 256 bytes, 256 do not.
    if (full.size() >= PATH_SIZE) {
        std::fprintf(stderr, "%s: path too long (at most %d characters)\n", full.c_str(), PATH_SIZE - 1);
        return;
    }
    std::memcpy(path, full.c_str(), full.size() + 1);
}

// Must follow a read of the settings, which puts the paths as written into the globals.
void resolveInDataDir() {
    const std::string& dataDir = gameDataDir();
    // No settings key refills boardImage, so it starts afresh here. Otherwise, with a data folder
    // "data", a second call would make "data/data/board.png".
    std::snprintf(boardImage, PATH_SIZE, "board.png");
    for (char* path : {modelDir, fontFile, fpDir, boardImage}) inDataDir(path, dataDir);
}

// Copies the shipped default to the player's file, making its folder.
bool makePlayerFile(const std::string& from, const std::string& to) {
    std::string error;
    if (!makeFolders(folderOf(to), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "%s: no default settings to copy\n", from.c_str());
        return false;
    }
    // The copy grows under a temporary name and is renamed when complete, so a start that is cut
    // short leaves no half-written settings file to be taken for the player's own.
    const std::string temporary = to + ".new";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    char buf[4096];
    size_t n = 0;
    // False when the temporary file could not be opened, which keeps the loop below from writing
    // to a null stream.
    bool ok = out != nullptr;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
    std::fclose(in);
    // Closing writes out what is still buffered, so a full disk may show up only here; the rename
    // has to wait for it.
    if (out && std::fclose(out) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), to.c_str()) == 0) {
        std::printf("made %s from %s\n", to.c_str(), from.c_str());
        return true;
    }
    std::remove(temporary.c_str());
    std::fprintf(stderr, "%s: cannot make the settings file\n", to.c_str());
    return false;
}

// The rules and time control words of the file; a word that is neither
// keeps the default, with a line saying so.
void readHostedGame(const Settings& settings) {
    std::string error;
    if (!parseRuleSet(settings.rules, hostedRules, error)) {
        // Set again, so that the outcome does not depend on what a failed parse left in
        // hostedRules. The fallback is the built-in default, not the rules in force before the
        // read.
        hostedRules = DEFAULT_RULES;
        std::printf("settings: %s; playing %s rules\n", error.c_str(), ruleSetName(DEFAULT_RULES));
    }
    if (const Theme* theme = findTheme(settings.theme)) {
        boardTheme = theme;
    } else {
        boardTheme = &THEMES[0];
        std::printf("settings: no theme %s (themes: %s); using %s\n", settings.theme, themeNames().c_str(),
                    THEMES[0].name);
    }
    if (!parseTimeControl(settings.time, hostedTime, error)) {
        hostedTime = TimeControl{};
        std::printf("settings: %s; playing without a game clock\n", error.c_str());
    }
}

}  // namespace

// The record is filled from the globals first, so a field that the parser leaves alone goes back
// with the value its global had.
void readSettingsFile(const char* path) {
    Settings settings;
    copyValue(settings.userName, userName);
    copyValue(settings.modelDir, modelDir);
    copyValue(settings.fontFile, fontFile);
    copyValue(settings.fpDir, fpDir);
    copyValue(settings.engine, engineCommand);
    copyValue(settings.engineOptions, engineOptionList);
    settings.automaticDraws = automaticDraws;
    settings.level = computerLevel;
    settings.drawShadows = drawShadows != 0;
    settings.perPixelLighting = perPixelLighting;
    settings.drawCoordinates = drawCoordinates != 0;
    settings.volume = volumePercent;
    // Settings holds the rules, time control and theme as words. The present ones are written out
    // here and turned back into values by readHostedGame after the parse.
    std::snprintf(settings.rules, sizeof settings.rules, "%s", ruleSetName(hostedRules));
    std::snprintf(settings.time, sizeof settings.time, "%s", timeControlText(hostedTime).c_str());
    std::snprintf(settings.theme, sizeof settings.theme, "%s", boardTheme->name);
    // The overload with two arguments does the parsing; this one only moves values in and out of
    // the record.
    readSettingsFile(path, settings);
    copyValue(userName, settings.userName);
    copyValue(modelDir, settings.modelDir);
    copyValue(fontFile, settings.fontFile);
    copyValue(fpDir, settings.fpDir);
    copyValue(engineCommand, settings.engine);
    copyValue(engineOptionList, settings.engineOptions);
    automaticDraws = settings.automaticDraws;
    computerLevel = settings.level;
    drawShadows = settings.drawShadows ? 1 : 0;
    perPixelLighting = settings.perPixelLighting;
    drawCoordinates = settings.drawCoordinates ? 1 : 0;
    volumePercent = settings.volume;
    readHostedGame(settings);
    // Kept before any caller resolves the paths, so saving writes back relative paths and not the
    // data folder of this start.
    fileValues = settings;
}

// Leaves playerFile alone, so a program that calls only this has no file to save to.
void readDefaultSettings() {
    readSettingsFile((gameDataDir() + "/settings").c_str());
    resolveInDataDir();
}

// Settles on one file: the player's own, made first if it is missing, or else the shipped default.
// Each problem on the way is reported and the start goes on.
void readSettings() {
    const std::string defaults = gameDataDir() + "/settings";
    // Only a warning: an existing player's file can still be read without the default.
    if (access(defaults.c_str(), R_OK) != 0)
        std::fprintf(stderr, "no game data in %s (give its folder with --data-dir or %s)\n", gameDataDir().c_str(),
                     DATA_DIR_VARIABLE);
    playerFile = playerSettingsPath();
    if (playerFile.empty()) {
        std::fprintf(stderr, "no home folder for the player's settings: reading %s\n", defaults.c_str());
    } else if (access(playerFile.c_str(), F_OK) != 0 && !makePlayerFile(defaults, playerFile)) {
        // A file that could not be made counts as none, which sends the read below to the
        // defaults.
        playerFile.clear();
    }
    std::string error;
    if (!playerFile.empty() && !settingsFileUsable(playerFile.c_str(), error)) {
        std::fprintf(stderr, "%s; using the default settings %s\n", error.c_str(), defaults.c_str());
        readDefaultSettings();
        return;
    }
    std::printf("settings: %s\n", playerFile.empty() ? defaults.c_str() : playerFile.c_str());
    readSettingsFile(playerFile.empty() ? defaults.c_str() : playerFile.c_str());
    resolveInDataDir();
}

const std::string& playerSettingsFile() { return playerFile; }

// Refreshes only the options listed here in the kept record. The time control, the paths, the
// engine and the automatic draws go back as they were read, so a different hostedTime in this
// session does not reach the file.
bool saveSettings() {
    if (playerFile.empty()) {
        std::fprintf(stderr, "no settings file to save the options in\n");
        return false;
    }
    copyValue(fileValues.userName, userName);
    fileValues.drawShadows = drawShadows != 0;
    fileValues.perPixelLighting = perPixelLighting;
    fileValues.drawCoordinates = drawCoordinates != 0;
    fileValues.level = computerLevel;
    fileValues.volume = volumePercent;
    std::snprintf(fileValues.rules, sizeof fileValues.rules, "%s", ruleSetName(hostedRules));
    std::snprintf(fileValues.theme, sizeof fileValues.theme, "%s", boardTheme->name);
    std::string error;
    if (!writeSettingsFile(playerFile.c_str(), fileValues, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::printf("saved the options in %s\n", playerFile.c_str());
    return true;
}
