#include "server/tokens.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Older kernels lack getrandom; /dev/urandom gives the same bytes there.
bool fromUrandom(uint8_t* into, size_t n) {
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, into + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    close(fd);
    return got == n;
}

}  // namespace

bool randomBytes(uint8_t* into, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = getrandom(into + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return fromUrandom(into, n);
        got += size_t(r);
    }
    return true;
}

bool newSessionToken(SessionToken& token) { return randomBytes(token.data(), token.size()); }

std::string tokenHex(const SessionToken& token) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : token) out += std::string{digits[byte >> 4], digits[byte & 15]};
    return out;
}

bool tokenFromHex(const std::string& text, SessionToken& token) {
    if (text.size() != 2 * token.size()) return false;
    const auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    for (size_t i = 0; i < token.size(); ++i) {
        const int high = value(text[2 * i]), low = value(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        token[i] = uint8_t(high * 16 + low);
    }
    return true;
}
