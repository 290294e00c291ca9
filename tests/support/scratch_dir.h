#pragma once
// A scratch folder of this test process. CTest runs each test case as its own
// process, several at a time, so fixed file names under the shared temporary
// folder would collide; the process id keeps them apart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

inline std::string scratchDir() {
    static const std::string dir = [] {
        const std::string d = ::testing::TempDir() + "chess-test-" + std::to_string(getpid()) + "/";
        mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir;
}

// The whole file as it is on disk; empty when it cannot be read.
inline std::string fileContents(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}
