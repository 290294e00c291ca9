/*
 * Works out where the player's files belong and creates folder chains. A failed lookup is an empty
 * string that passes from homeFolder through userDataHome to gamesFolder, and makeFolders turns an
 * empty path into an error message. The environment is tried first, then the user's password
 * entry.
 */
#include "app/data_dirs.h"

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
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir && user->pw_dir[0] == '/' ? user->pw_dir : "";
}

}  // namespace

std::string userDataHome() {
    const std::string xdg = absoluteEnv("XDG_DATA_HOME");
    if (!xdg.empty()) return xdg;
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/.local/share";
}

std::string gamesFolder() {
    const std::string base = userDataHome();
    return base.empty() ? "" : base + "/" + DATA_FOLDER_NAME + "/games";
}

bool makeFolders(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no folder for the game records (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    // The search starts at 1 so that the leading slash gives no empty part. "/a/b" makes "/a",
    // then "/a/b", where find returns npos and substr takes the whole path.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": cannot make the folder: " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos) break;
    }
    // mkdir reports EEXIST for a plain file too, so the finished path must still prove to be a
    // folder.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + ": not a folder";
        return false;
    }
    return true;
}
