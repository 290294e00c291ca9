#include "app/startup.h"

#include <GL/glew.h>
#include <unistd.h>

#include <cstdio>

#include "game/computer_player.h"
#include "game/connect.h"
#include "window/gl_resources.h"
#include "game/rejoin.h"
#include "game/session.h"
#include "game/settings.h"
#include "net/chessserver.h"
#include "game/handlers.h"

namespace {

constexpr const char* LOCAL_HOST = "127.0.0.1";

// The server this window hosts in the local and serve modes.
ChessServer chessServer;

// Starts the server thread on port and gives it a second to reach its
// listening state.
void startServer(int port) {
    chessServer.automaticDraws = automaticDraws;
    chessServer.port = port;
    chessServer.start();
    std::printf("started server\n");
    sleep(1);
}

// Client 0 as this player: on the shown board, named by the settings, with the
// event handlers.
void makePlayerClient() {
    clients[0].sock.close();
    clients[0] = ChessClient(&board, userName, onConnected, onCapture, onText, onGameOver);
}

}  // namespace

void setupPlayMode(const PlayModeChoice& choice) {
    switch (choice.mode) {
        case PlayMode::Local:
            chessServer.allowTakeBack = true;  // one person plays both sides
            startServer(choice.port);
            clients[0].sock.close();
            clients[1].sock.close();
            clients[0] = ChessClient(&board, "Player 1", nullptr, nullptr, nullptr, nullptr);
            clients[1] = ChessClient(nullptr, "Player 2", nullptr, nullptr, nullptr, nullptr);
            connectClient(clients[0], LOCAL_HOST, choice.port);
            connectClient(clients[1], LOCAL_HOST, choice.port);
            break;
        case PlayMode::Serve:
            startServer(choice.port);
            makePlayerClient();
            connectClient(clients[0], LOCAL_HOST, choice.port);
            break;
        case PlayMode::Connect:
            makePlayerClient();
            if (!choice.connect) break;
            connectClient(clients[0], choice.host.c_str(), choice.port);
            startRejoining(choice.host.c_str(), choice.port);
            break;
        case PlayMode::Watch:
            makePlayerClient();
            if (choice.connect) watchGame(clients[0], choice.host.c_str(), choice.port);
            break;
        case PlayMode::None:
            break;
    }
}

void stopHostedServer() { chessServer.stop(); }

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
