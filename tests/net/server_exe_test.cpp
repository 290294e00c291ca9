// The dedicated server runs one game without a window and exits 0 when it ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/net/loopback.h"

namespace {

pid_t launch(const std::string& port) {
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        execl(CHESS_SERVER_PATH, "chess-server", "--port", port.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The exit status, or -1 when the process is still running after `seconds`.
int exitStatusWithin(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(ChessServerExecutable, PlaysOneGameAndExitsZeroWhenItEnds) {
    const int port = freePort();
    const pid_t pid = launch(std::to_string(port));
    ASSERT_GT(pid, 0);
    Peer first(connectTo(port)), second(connectTo(port));
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(first.send(frame(CH_JOIN, bytesOf("alice"))));
    ASSERT_TRUE(second.send(frame(CH_JOIN, bytesOf("bob"))));
    // The process's first rand() seats the first player on BLACK.
    const Frame reply = first.read();
    EXPECT_EQ(std::string(reply.payload.begin(), reply.payload.end()), "black bob");
    for (int k = 0; k < 3; ++k) EXPECT_NE(first.read().type, -1);
    second.hangUp();
    EXPECT_EQ(first.read().type, CH_QUIT);
    EXPECT_EQ(exitStatusWithin(pid, 5.0), 0);
}

TEST(ChessServerExecutable, RefusesABadCommandLine) {
    for (const char* port : {"seventy", "0", "65536"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stderr);
            execl(CHESS_SERVER_PATH, "chess-server", "--port", port, static_cast<char*>(nullptr));
            _exit(127);
        }
        EXPECT_EQ(exitStatusWithin(pid, 5.0), 2) << port;
    }
}

}  // namespace
