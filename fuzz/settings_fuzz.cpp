// Any byte string as the "settings" file: every value it sets stays a
// terminated string within its buffer, the level is one of the levels, and
// saving the values over the same file (which keeps its other lines) reads
// back the same values.
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "fuzz/fuzz_file.h"

namespace {

void checkTerminated(const char* s, size_t size) {
    if (memchr(s, '\0', size) == nullptr) std::abort();
}

bool sameValues(const Settings& a, const Settings& b) {
    return std::strcmp(a.userName, b.userName) == 0 && std::strcmp(a.modelDir, b.modelDir) == 0 &&
           std::strcmp(a.fontFile, b.fontFile) == 0 && std::strcmp(a.fpDir, b.fpDir) == 0 &&
           a.automaticDraws == b.automaticDraws && a.drawShadows == b.drawShadows &&
           a.perPixelLighting == b.perPixelLighting && std::strcmp(a.level.name, b.level.name) == 0;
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

    if (!writeSettingsFile(path.c_str(), settings, error)) std::abort();
    Settings again = settings;
    std::strcpy(again.userName, "-");
    again.drawShadows = !settings.drawShadows;
    readSettingsFile(path.c_str(), again);
    if (!sameValues(settings, again)) std::abort();
    return 0;
}
