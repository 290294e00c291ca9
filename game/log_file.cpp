/*
 * Points descriptors 1 and 2 at a newly created log file, so output through stdio or straight to
 * the descriptors lands there. On an early failure neither has been touched.
 */
#include "game/log_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/data_dirs.h"

bool startLogFile() {
    const std::string path = logPath();
    std::string error;
    if (path.empty()) {
        std::fprintf(stderr, "no home folder for the log: diagnostics stay on the terminal\n");
        return false;
    }
    if (!makeFolders(folderOf(path), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::rename(path.c_str(), (path + ".old").c_str());
    FILE* log = std::fopen(path.c_str(), "w");
    if (!log) {
        std::fprintf(stderr, "%s: cannot write the log: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Text still buffered belongs to the old output; left unflushed it would come out in the log.
    std::fflush(stdout);
    std::fflush(stderr);
    const bool ok = dup2(fileno(log), STDOUT_FILENO) >= 0 && dup2(fileno(log), STDERR_FILENO) >= 0;
    std::fclose(log);
    return ok;
}
