// The dedicated game server: hosts one game without a window and exits when
// the game ends.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "net/chessserver.h"
#include "net/port.h"

namespace {

void usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--port N]   (N from 1 to 65535, default %d)\n", program, DEFAULT_SERVER_PORT);
}

}  // namespace

int main(int argc, char** argv) {
    // The seat assignment takes the process's first rand(), as in the game.
    static ChessServer server;
    // Diagnostics are read line by line by people and by tests.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc && parsePort(argv[i + 1], server.port)) {
            ++i;
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    if (!server.start()) return 1;
    pthread_join(server.thread, nullptr);
    return server.listenFailed ? 1 : 0;
}
