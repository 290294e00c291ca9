// Any byte string as the "settings" file: every value it sets stays a
// terminated string within its buffer, and the level is one of the levels.
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "fuzz/fuzz_file.h"

namespace {

void checkTerminated(const char* s, size_t size) {
    if (memchr(s, '\0', size) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string path = writeFuzzInput("settings", data, size);
    static Settings settings{};
    readSettingsFile(path.c_str(), settings);
    checkTerminated(settings.modelDir, sizeof settings.modelDir);
    checkTerminated(settings.fontFile, sizeof settings.fontFile);
    checkTerminated(settings.userName, sizeof settings.userName);
    checkTerminated(settings.fpDir, sizeof settings.fpDir);
    // The level is always one of the table's.
    std::string error;
    LevelSettings level;
    if (!parseLevel(settings.level.name, level, error)) std::abort();
    return 0;
}
