#pragma once
// Where the game keeps the files it writes for the player, after the XDG base
// directory rules: $XDG_DATA_HOME/chess3d, or ~/.local/share/chess3d when that
// variable is unset, empty or not an absolute path.
#include <string>

// The folder name under the base directories.
constexpr const char* DATA_FOLDER_NAME = "chess3d";

// $XDG_DATA_HOME, or $HOME/.local/share; empty when neither can be found.
std::string userDataHome();

// The folder of the game records: <data home>/chess3d/games. Empty when no
// data home can be found.
std::string gamesFolder();

// Makes the folder and every missing parent (mode 0700, as the rules ask for
// the base folders). False with a message naming the folder that failed.
bool makeFolders(const std::string& path, std::string& error);
