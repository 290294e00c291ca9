#pragma once
// Where the game keeps the files it writes for the player, after the XDG base
// directory rules: the game records under $XDG_DATA_HOME/chess3d, the
// player's settings under $XDG_CONFIG_HOME/chess3d and the log under
// $XDG_STATE_HOME/chess3d, each variable falling back on its folder under the
// home folder (~/.local/share, ~/.config, ~/.local/state) when it is unset,
// empty or not an absolute path.
#include <string>

// The folder name under the base directories.
constexpr const char* DATA_FOLDER_NAME = "chess3d";

// $XDG_DATA_HOME, or $HOME/.local/share; empty when neither can be found.
std::string userDataHome();

// $XDG_CONFIG_HOME, or $HOME/.config; $XDG_STATE_HOME, or $HOME/.local/state.
std::string userConfigHome();
std::string userStateHome();

// The player's settings file, <config home>/chess3d/settings, and the
// game's log, <state home>/chess3d/chess.log; empty when no home is found.
std::string playerSettingsPath();
std::string logPath();

// The folder of the game records: <data home>/chess3d/games. Empty when no
// data home can be found.
std::string gamesFolder();

// The folder part of a path ("a/b" for "a/b/c"; "." without a slash).
std::string folderOf(const std::string& path);

// Makes the folder and every missing parent (mode 0700, as the rules ask for
// the base folders). False with a message naming the folder that failed.
bool makeFolders(const std::string& path, std::string& error);
