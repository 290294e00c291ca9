/*
 * Reads a port digit by digit and writes `port` only once the whole text has passed; leading zeros
 * are accepted, so "0080" gives 80.
 */
#include "net/port.h"

namespace {

constexpr long HIGHEST_PORT = 65535;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool parsePort(const char* text, int& port) {
    if (text == nullptr || !isDigit(*text)) return false;
    long value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!isDigit(*p)) return false;
        value = value * 10 + (*p - '0');
        if (value > HIGHEST_PORT) return false;  // also keeps long digit strings from overflowing
    }
    if (value == 0) return false;
    port = int(value);
    return true;
}
