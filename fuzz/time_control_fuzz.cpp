// Any byte string as a time control: it is read or refused with a reason,
// and a control it reads is written back as text that reads the same control.
#include <cstdlib>
#include <string>

#include "clock/time_control.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TimeControl control;
    std::string error;
    if (!parseTimeControl(text.c_str(), control, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (control.base < 0 || control.base > MAX_BASE_MILLIS || control.increment < 0 ||
        control.increment > MAX_INCREMENT_MILLIS)
        std::abort();
    TimeControl again;
    if (!parseTimeControl(timeControlText(control).c_str(), again, error) || again != control) std::abort();
    return 0;
}
