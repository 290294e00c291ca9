// Frames as the public server receives them from three connections at once:
// two that may join and play (or resume, watch, list games) and a third that
// may do the same. The first two input bytes split the rest among the three;
// each stream ends after its bytes. Every run ends with a shutdown, so the
// paths that record and dismiss unfinished games are exercised too.
#include <csignal>
#include <cstdio>

#include "fuzz/fuzz_socket.h"
#include "server/public_server.h"

namespace {

constexpr int LINKS = 3;
constexpr int MAX_PASSES = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 2 || size > FUZZ_LINK_MAX_INPUT) return 0;
    static const bool quiet = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    const size_t body = size - 2;
    size_t first = data[0] * body / 255;
    size_t second = data[1] * (body - first) / 255;
    const size_t lengths[LINKS] = {first, second, body - first - second};
    ServerOptions options;
    options.reconnectWindow = 0;
    PublicServer server(options, nullptr);
    FuzzLink links[LINKS];
    const unsigned char* at = data + 2;
    for (int k = 0; k < LINKS; ++k) {
        links[k].feed(at, lengths[k]);
        at += lengths[k];
        server.adopt(links[k].near, "10.0.0.1", false);
    }
    for (int pass = 0; pass < MAX_PASSES && !server.idle(); ++pass) server.pass(0);
    server.shutDown();
    return 0;
}
