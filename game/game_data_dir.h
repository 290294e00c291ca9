#pragma once
// Where the game's own files are: the piece set, the board image, the GPU
// programs and the default settings. Looked up so that the game runs the same
// from any working directory, from the build tree and from an install that
// was staged or moved to another prefix:
//   1. the --data-dir option,
//   2. else the environment variable CHESS3D_DATA_DIR,
//   3. else the executable's folder when it holds "settings" (the build tree's
//      run folder),
//   4. else the installed data folder relative to the executable's folder
//      (../share/chess3d with the standard layout).
#include <string>

constexpr const char* DATA_DIR_VARIABLE = "CHESS3D_DATA_DIR";

// The lookup above with its inputs given: `option` and `variable` are empty
// when not set, `exeFolder` is the executable's folder and `installed` the
// data folder relative to it.
std::string findDataDir(const std::string& option, const std::string& variable, const std::string& exeFolder,
                        const std::string& installed);

// The folder of the running executable (from /proc/self/exe); empty when it
// cannot be read.
std::string executableFolder();

// The --data-dir option, taken before the first call of gameDataDir.
void setDataDirOption(const std::string& folder);

// The lookup for this process, made once.
const std::string& gameDataDir();
