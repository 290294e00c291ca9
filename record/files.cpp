/*
 * Writes a text to a temporary file beside its target and renames it into place; separately,
 * builds a record's file name from a time and two player names. The write has a fixed order:
 * permissions, data, fsync and close must all succeed before the rename, or the target could end
 * up holding only part of the text. The folder is synced last, once the new name is in it.
 */
#include "record/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Long names are cut: a file name must stay within the 255 bytes of most file systems.
constexpr size_t MAX_NAME = 32;

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so one is supplied for the message that
        // writeFileAtomically builds.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself survive a crash; a folder that cannot be opened or
// synced (some file systems refuse) still holds the complete file.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool safeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Odd characters at the start are dropped and a run of them inside gives one '_': "J. Doe" becomes
// "J_Doe", since the space finds '_' already last.
std::string safeName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (out.size() == MAX_NAME) break;
        if (safeChar(c))
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "Player" : out;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    const std::string folder = folderOf(path);
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        error = path + ": no file name";
        return false;
    }
    // rename works only within one file system, hence the same folder: "games/a.pgn" gives
    // "games/.a.pgn.XXXXXX".
    std::string tmp = (folder == "/" ? "" : folder) + "/." + base + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = path + ": cannot create a temporary file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    tmp = name.data();
    std::string failed;
    int failure = 0;
    // Keeps the first failure with its errno, which the later close and unlink may overwrite.
    auto fail = [&](const char* what) {
        if (!failed.empty()) return;
        failed = what;
        failure = errno;
    };
    // mkstemp creates the file for its owner alone; 0644 lets other users read it.
    if (fchmod(fd, 0644) != 0)
        fail("cannot set the permissions of");
    else if (!writeAll(fd, text))
        fail("cannot write");
    else if (fsync(fd) != 0)
        fail("cannot flush");
    // Closed after a failure too, so that the descriptor does not leak.
    if (close(fd) != 0) fail("cannot close");
    if (failed.empty() && rename(tmp.c_str(), path.c_str()) != 0) fail("cannot rename the temporary file to");
    if (!failed.empty()) {
        error = failed + " " + path + ": " + std::strerror(failure);
        unlink(tmp.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

std::string recordFileName(std::time_t when, const std::string& white, const std::string& black) {
    std::tm t{};
    localtime_r(&when, &t);
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &t) == 0) stamp[0] = '\0';
    return std::string(stamp) + "_" + safeName(white) + "-vs-" + safeName(black) + ".pgn";
}
