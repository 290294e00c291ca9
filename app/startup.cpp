#include "app/startup.h"

#include <GL/glew.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "game/computer_player.h"
#include "game/connect.h"
#include "window/gl_resources.h"
#include "game/rejoin.h"
#include "game/session.h"
#include "game/settings.h"
#include "net/chessserver.h"
#include "game/handlers.h"
#include "game/visual_message.h"

namespace {

constexpr const char* LOCAL_HOST = "127.0.0.1";

// The server this window hosts in the local and serve modes.
ChessServer chessServer;
int hostedPort = 0;

constexpr int LISTEN_WAIT_MS = 5000;  // a thread that has not listened by then never will

// Starts the server thread on port (a local game's on the loopback address,
// and on a port of its own when port is taken) and waits until it listens.
// The port it listens on, or the negated errno of its failure.
int startServer(int port, bool localOnly) {
    chessServer.automaticDraws = automaticDraws;
    chessServer.port = port;
    chessServer.localOnly = localOnly;
    if (!chessServer.start()) return -1;
    std::printf("started server\n");
    for (int waited = 0; chessServer.listeningPort == 0 && waited < LISTEN_WAIT_MS; waited += 10) usleep(10 * 1000);
    return chessServer.listeningPort != 0 ? chessServer.listeningPort.load() : -ETIMEDOUT;
}

// Why serve mode hosts no game, on standard error and in the window.
void reportNoServer(int port, int error) {
    char text[160];
    if (error == EADDRINUSE)
        std::snprintf(text, sizeof text, "Port %d is taken (another game or chess-server?): no game hosted", port);
    else
        std::snprintf(text, sizeof text, "Cannot host a game on port %d: %s", port, std::strerror(error));
    std::fprintf(stderr, "%s\n", text);
    postMessage(text);
}

}  // namespace

void setupPlayMode(const PlayModeChoice& choice) {
    switch (choice.mode) {
        case PlayMode::Local: {
            chessServer.allowTakeBack = true;  // one person plays both sides
            const int port = startServer(choice.port, true);
            if (port < 0) return reportNoServer(choice.port, -port);
            hostedPort = port;
            clients[0].sock.close();
            clients[1].sock.close();
            clients[0] = ChessClient(&board, "Player 1", nullptr, nullptr, nullptr, nullptr);
            clients[1] = ChessClient(nullptr, "Player 2", nullptr, nullptr, nullptr, nullptr);
            connectClient(clients[0], LOCAL_HOST, port);
            connectClient(clients[1], LOCAL_HOST, port);
            break;
        }
        case PlayMode::Serve: {
            const int port = startServer(choice.port, false);
            makePlayerClient();
            if (port < 0) return reportNoServer(choice.port, -port);
            hostedPort = port;
            connectClient(clients[0], LOCAL_HOST, port);
            break;
        }
        case PlayMode::Connect:
            makePlayerClient();
            if (!choice.connect) break;
            connectClient(clients[0], choice.host.c_str(), choice.port);
            startRejoining(choice.host.c_str(), choice.port);
            break;
        case PlayMode::Watch:
            watching = 1;
            makePlayerClient();
            if (choice.connect) watchGame(clients[0], choice.host.c_str(), choice.port);
            break;
        case PlayMode::None:
            break;
    }
}

void stopHostedServer() { chessServer.stop(); }

int hostedServerPort() { return hostedPort; }

void exit_handler() {
    stopComputerPlayer();
    std::printf("deleting\n");
    if (haveFP) {
        glDeleteProgramsARB(1, &phongFP);
        glDeleteProgramsARB(1, &phongVP);
        phongFP = phongVP = 0;
    }
    for (int t = 0; t < NUM_TEAMS; ++t) {
        for (int k = ROOK; k <= PAWN; ++k) {
            if (lists[t][k]) glDeleteLists(lists[t][k], 1);
            lists[t][k] = 0;
            releaseBuffers(pieceBuffers[t][k]);
            if (coarseLists[t][k]) glDeleteLists(coarseLists[t][k], 1);
            coarseLists[t][k] = 0;
            releaseBuffers(coarseBuffers[t][k]);
        }
    }
    if (boardtex) glDeleteTextures(1, &boardtex);
    boardtex = 0;
    for (GLuint* list : {&boardList, &markerList}) {
        if (*list) glDeleteLists(*list, 1);
        *list = 0;
    }
}
