// --log: the diagnostics of a process go to <state home>/chess3d/chess.log,
// and the log of the start before is kept as chess.log.old.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/log_file.h"
#include "tests/support/scratch_dir.h"

namespace {

// A child process that logs to the file and prints one line on each stream.
void runLoggedProcess(const std::string& stateHome, const char* line) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        if (!startLogFile()) _exit(1);
        std::printf("%s\n", line);
        std::fflush(stdout);
        std::fprintf(stderr, "error %s\n", line);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(LogFile, TakesBothStreamsAndKeepsTheStartBefore) {
    const std::string home = scratchDir() + "state";  // made by the logger, parents included
    runLoggedProcess(home, "first");
    runLoggedProcess(home, "second");
    EXPECT_EQ(fileContents(home + "/chess3d/chess.log"), "second\nerror second\n");
    EXPECT_EQ(fileContents(home + "/chess3d/chess.log.old"), "first\nerror first\n");
}

}  // namespace
