// Any byte string as the piece set's "transformations" file, read from a
// scratch model folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "config/transformations.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const std::string dir = "/tmp/chess-fuzz-transformations-" + std::to_string(getpid()) + "/";
    static const bool made = mkdir(dir.c_str(), 0700) == 0 || access(dir.c_str(), W_OK) == 0;
    if (!made) return 0;
    FILE* f = std::fopen((dir + "transformations").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Placements placements;
    loadTransformations(dir.c_str(), placements);
    return 0;
}
