#include "game/hosting.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chess/rules.h"
#include "game/connect.h"
#include "game/game_actions.h"
#include "game/handlers.h"
#include "game/rejoin.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/visual_message.h"
#include "net/chessserver.h"

namespace {

constexpr const char* LOCAL_HOST = "127.0.0.1";
constexpr int LISTEN_WAIT_MS = 5000;  // a thread that has not listened by then never will

ChessServer chessServer;
bool serverStarted = false;
int hostedPort = 0;

// Starts the server thread on port (a local game's on the loopback address,
// and on a port of its own when port is taken) and waits until it listens.
// The port it listens on, or the negated errno of its failure.
int startServer(int port, bool local) {
    chessServer.automaticDraws = automaticDraws;
    chessServer.rules = hostedRules;
    chessServer.timeControl = hostedTime;
    chessServer.allowTakeBack = local;  // one person plays both sides
    chessServer.port = port;
    chessServer.localOnly = local;
    if (!chessServer.start()) return -EAGAIN;
    serverStarted = true;
    std::printf("started server\n");
    for (int waited = 0; chessServer.listeningPort == 0 && waited < LISTEN_WAIT_MS; waited += 10) usleep(10 * 1000);
    const int listening = chessServer.listeningPort;
    hostedPort = listening > 0 ? listening : 0;
    return listening != 0 ? listening : -ETIMEDOUT;
}

// Why no game is hosted, on standard error and in the window.
void reportNoServer(int port, int error) {
    char text[160];
    if (error == EADDRINUSE)
        std::snprintf(text, sizeof text, "Port %d is taken (another game or chess-server?): no game hosted", port);
    else
        std::snprintf(text, sizeof text, "Cannot host a game on port %d: %s", port, std::strerror(error));
    std::fprintf(stderr, "%s\n", text);
    postMessage(text, PROBLEM_SECONDS);
}

}  // namespace

void startLocalGame(int port) {
    localGame = 1;
    const int listening = startServer(port, true);
    if (listening < 0) return reportNoServer(port, -listening);
    clients[0].sock.close();
    clients[1].sock.close();
    clients[0] = ChessClient(&board, "Player 1", nullptr, nullptr, nullptr, nullptr);
    clients[1] = ChessClient(nullptr, "Player 2", nullptr, nullptr, nullptr, nullptr);
    connectClient(clients[0], LOCAL_HOST, listening);
    connectClient(clients[1], LOCAL_HOST, listening);
}

void hostGame(int port) {
    localGame = 0;
    watching = 0;
    const int listening = startServer(port, false);
    makePlayerClient();
    if (listening < 0) return reportNoServer(port, -listening);
    connectClient(clients[0], LOCAL_HOST, listening);
}

void joinGame(const char* host, int port) {
    localGame = 0;
    watching = 0;
    makePlayerClient();
    connectClient(clients[0], host, port);
    startRejoining(host, port);
}

void leaveGame() {
    for (ChessClient& c : clients) {
        c.sock.close();
        c.joined = c.awaitingJoin = 0;
    }
    if (serverStarted) {
        chessServer.stop();
        pthread_join(chessServer.thread, nullptr);
        serverStarted = false;
    }
    hostedPort = 0;
    ai = computerBoth = 0;
    resetGameActions();
    initBoard(board);
}

int hostedServerPort() { return hostedPort; }
