// Any byte string as the "settings" file: every value it sets stays a
// terminated string within its buffer.
#include <cstdlib>
#include <cstring>

#include "app/gl_resources.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/view_state.h"
#include "app/visual_message.h"
#include "app/settings.h"
#include "fuzz/fuzz_file.h"

namespace {

void checkTerminated(const char* s, size_t size) {
    if (memchr(s, '\0', size) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string path = writeFuzzInput("settings", data, size);
    readSettingsFile(path.c_str());
    checkTerminated(modelDir, sizeof modelDir);
    checkTerminated(fontFile, sizeof fontFile);
    checkTerminated(userName, sizeof userName);
    checkTerminated(fpDir, sizeof fpDir);
    return 0;
}
