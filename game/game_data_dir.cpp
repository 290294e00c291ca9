/*
 * Chooses the data folder from the option, the environment and the executable's place, and keeps
 * the answer for the life of the process.
 */
#include "game/game_data_dir.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include "game/data_dirs.h"

#ifndef CHESS_DATA_FROM_BIN
#define CHESS_DATA_FROM_BIN "../share/chess3d"
#endif

namespace {

std::string dataDirOption;

}  // namespace

std::string findDataDir(const std::string& option, const std::string& variable, const std::string& exeFolder,
                        const std::string& installed) {
    // A folder named by the player is taken unchecked, with no fallback to the next choice.
    if (!option.empty()) return option;
    if (!variable.empty()) return variable;
    if (access((exeFolder + "/settings").c_str(), F_OK) == 0) return exeFolder;
    return exeFolder + "/" + installed;
}

std::string executableFolder() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    // readlink adds no terminating zero, so the length it returned bounds the string.
    return folderOf(std::string(exe, size_t(n)));
}

void setDataDirOption(const std::string& folder) { dataDirOption = folder; }

const std::string& gameDataDir() {
    static const std::string dir = [] {
        const char* variable = std::getenv(DATA_DIR_VARIABLE);
        const std::string found =
            findDataDir(dataDirOption, variable ? variable : "", executableFolder(), CHESS_DATA_FROM_BIN);
        // Without the "bin/.." the messages name the folder as people know it.
        char real[PATH_MAX];
        // "/usr/bin/../share/chess3d" becomes "/usr/share/chess3d"; a folder that cannot be
        // resolved keeps its name as found.
        return realpath(found.c_str(), real) ? std::string(real) : found;
    }();
    return dir;
}
