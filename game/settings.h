#pragma once
// The "settings" file (parsed by config/settings.h) read into the globals
// userName, modelDir, fontFile, fpDir, automaticDraws, drawShadows,
// perPixelLighting and computerLevel (app/session.h), and the options the
// player changes saved back.
//
// The game ships a default file in its data folder (app/game_data_dir.h); the
// player's own is $XDG_CONFIG_HOME/chess3d/settings, made from the default on
// the first start. Relative folders and files in either are taken from the
// data folder, so that the game runs from any working directory.
#include <string>

#include "chess/rule_set.h"
#include "clock/time_control.h"
#include "config/settings.h"

constexpr int USER_NAME_SIZE = 64;
constexpr int PATH_SIZE = 256;
extern char userName[USER_NAME_SIZE];
extern char modelDir[PATH_SIZE];
extern char fontFile[PATH_SIZE];
extern char fpDir[PATH_SIZE];
extern char boardImage[PATH_SIZE];  // "board.png" in the data folder
extern bool automaticDraws;         // key "drawRules": the hosted server's automatic draws
extern bool perPixelLighting;       // key "perPixelLighting": drawSpec once the GPU programs load
extern int volumePercent;           // key "volume": the sounds' volume, 0-100
extern RuleSet hostedRules;         // key "rules", then --rules: the rules of the games this window hosts
extern TimeControl hostedTime;      // key "time", then --time: their time control
struct Theme;
extern const Theme* boardTheme;     // key "theme": the colours of the board and pieces
extern char engineCommand[PATH_SIZE];     // key "engine": an outside engine for the computer player, or ""
extern char engineOptionList[PATH_SIZE];  // key "engineOptions": its NAME=VALUE options, separated by ";"

// Reads the player's settings, first making them from the default when there
// are none. A player's file that cannot be read or is not text is reported on
// standard error and the default is read in its place.
void readSettings();

// Reads only the default settings of the data folder (for the tools).
void readDefaultSettings();

// Reads the file at path into the globals, as the file says (no folder
// resolved); used by tests.
void readSettingsFile(const char* path);

// The player's settings file that readSettings used; empty before it or when
// there is no home folder.
const std::string& playerSettingsFile();

// Writes the options the player changes in the game (the name, shadows,
// per-pixel lighting, coordinates, the theme, the computer player's level, the rules) into the player's settings file, keeping the rest of
// it. False with a message on standard error when it cannot be written.
bool saveSettings();
