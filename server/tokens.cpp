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

bool newSessionToken(SessionToken& token) {
    size_t got = 0;
    while (got < token.size()) {
        const ssize_t r = getrandom(token.data() + got, token.size() - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return fromUrandom(token.data(), token.size());
        got += size_t(r);
    }
    return true;
}
