#include "server/log.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "net/peertext.h"

void logLine(int game, const char* format, ...) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char text[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Names and chat come from peers: escaped, they cannot start a line of their own.
    const std::string line = escapeControls(text);
    if (game > 0)
        std::printf("%s.%03dZ game %d: %s\n", stamp, int(now.tv_usec / 1000), game, line.c_str());
    else
        std::printf("%s.%03dZ server: %s\n", stamp, int(now.tv_usec / 1000), line.c_str());
}
