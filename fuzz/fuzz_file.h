#pragma once
// The loaders read from a path, so each input goes to a scratch file first.
#include <unistd.h>

#include <cstdio>
#include <string>

inline std::string writeFuzzInput(const char* kind, const unsigned char* data, size_t size) {
    static const std::string path =
        "/tmp/chess-fuzz-" + std::string(kind) + "-" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}
