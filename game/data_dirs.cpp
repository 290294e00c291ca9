/*
 * Builds the player's paths in layers: baseFolder picks the XDG variable or a folder under the
 * home, and inGameFolder appends the game's folder and a name. An empty string means that no base
 * was found, and each layer passes it on instead of building a path from the root. Nothing is
 * created on disk until makeFolders is called.
 */
#include "game/data_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A relative path in an XDG variable is invalid and must be ignored.
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

std::string homeFolder() {
    const std::string home = absoluteEnv("HOME");
    if (!home.empty()) return home;
    // Without a usable HOME the password database is asked; its entry belongs to the C library, so
    // the folder is returned as a copy.
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir && user->pw_dir[0] == '/' ? user->pw_dir : "";
}

// $variable, or the fallback under the home folder.
std::string baseFolder(const char* variable, const char* underHome) {
    const std::string xdg = absoluteEnv(variable);
    if (!xdg.empty()) return xdg;
    const std::string home = homeFolder();
    return home.empty() ? "" : home + underHome;
}

std::string inGameFolder(const std::string& base, const char* name) {
    return base.empty() ? "" : base + "/" + DATA_FOLDER_NAME + "/" + name;
}

}  // namespace

std::string userDataHome() { return baseFolder("XDG_DATA_HOME", "/.local/share"); }
std::string userConfigHome() { return baseFolder("XDG_CONFIG_HOME", "/.config"); }
std::string userStateHome() { return baseFolder("XDG_STATE_HOME", "/.local/state"); }

std::string playerSettingsPath() { return inGameFolder(userConfigHome(), "settings"); }
std::string logPath() { return inGameFolder(userStateHome(), "chess.log"); }

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/settings" gives "/", where substr would give an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string gamesFolder() { return inGameFolder(userDataHome(), "games"); }

bool makeFolders(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no folder for the game records (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    // Parents come first: "/a/b" makes "/a", then "/a/b" when no slash is left. The search starts
    // at 1 so that a leading slash yields no empty part.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": cannot make the folder: " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos) break;
    }
    // mkdir also reports EEXIST for a plain file, so the finished path is checked to be a folder.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + ": not a folder";
        return false;
    }
    return true;
}
