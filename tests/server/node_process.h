#pragma once
// chess-server as a child process of a test, for the tests of its cluster
// mode: its output in a file of the test's scratch folder, killed with the test.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

// chess-server with `args`, its output in a file of the test's scratch folder.
struct Node {
    pid_t pid = -1;
    std::string log;

    explicit Node(std::vector<std::string> args) {
        log = testing::TempDir() + "node" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".log";
        pid = fork();
        if (pid == 0) {
            const FILE* out = freopen(log.c_str(), "w", stdout);
            dup2(fileno(stdout), STDERR_FILENO);
            (void)out;
            std::vector<char*> argv{const_cast<char*>("chess-server")};
            for (std::string& a : args) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(CHESS_SERVER_PATH, argv.data());
            _exit(127);
        }
    }
    ~Node() { stop(SIGKILL); }

    // The exit status after `signal` (none: wait for the program to end), -1 after 5 s.
    int stop(int signal = 0) {
        if (pid <= 0) return -1;
        if (signal) kill(pid, signal);
        int status = 0;
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
        }
        pid = -1;
        return status < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string output() const { return fileContents(log); }
    static inline int counter = 0;
};

// Waits up to `seconds` for `text` in the node's log.
inline bool logged(const Node& node, const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (node.output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

