// The dedicated game server: hosts the games of two players without a window
// and exits when one of them leaves.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "chess3d_version.h"
#include "net/chessserver.h"
#include "net/port.h"

namespace {

void usage(FILE* out, const char* program) {
    std::fprintf(out,
                 "usage: %s [--port N] [--no-draw-rules]\n"
                 "  --port N         listen on TCP port N (1 to 65535, default %d)\n"
                 "  --no-draw-rules  no automatic draws: repeated positions, fifty moves without a\n"
                 "                   capture or pawn move and dead material do not end a game\n"
                 "  --help           this text\n"
                 "  --version        the version\n",
                 program, DEFAULT_SERVER_PORT);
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
        } else if (std::strcmp(argv[i], "--no-draw-rules") == 0) {
            server.automaticDraws = false;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            usage(stdout, argv[0]);
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("chess-server %s\n", CHESS_VERSION);
            return 0;
        } else {
            usage(stderr, argv[0]);
            return 2;
        }
    }
    if (!server.start()) return 1;
    pthread_join(server.thread, nullptr);
    return server.listenFailed ? 1 : 0;
}
