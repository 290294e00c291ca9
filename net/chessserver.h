#pragma once
// The referee of one game. It runs on a thread of its own: it seats the first
// two players that send a valid CH_JOIN, then keeps the authoritative board,
// applies the moves of the side on turn, answers requests, relays chat, and
// announces turns and the end of the game until a connection ends.
#include <pthread.h>
#include <sys/time.h>

#include <atomic>

#include "chess/board.h"
#include "net/protocol.h"
#include "net/socket.h"

constexpr int NUM_SEATS = 2;
constexpr int NAME_SIZE = 128;

class ChessServer {
public:
    double turnAllowance;  // seconds for one turn, announced with every change of turn
    timeval turnStart;     // when the current turn began
    Socket sockets[NUM_SEATS];
    int port;
    int numClients;  // seats filled so far
    pthread_t thread;
    Team teams[NUM_SEATS];
    char names[NUM_SEATS][NAME_SIZE];
    ChessPiece board[BOARD_SQUARES];
    Team turn;

    // Set when the listening socket could not be set up; the thread then ends
    // without a game.
    bool listenFailed = false;
    // Set when a write to a seat failed; the game then ends as if that player
    // had left, whatever it still has buffered for the server to read.
    bool writeFailed[NUM_SEATS] = {false, false};

    ChessServer();

    // Starts the server thread; false when it could not be created.
    bool start();
    // Thread body: seats two players, then serves the game.
    static void* accept_func(void* server);
    // Serves the game from the join replies on; returns when a connection ends.
    void acceptDone();
    // Hands the turn to the other side and announces it to both seats.
    void changeTurns();

    // Asks the thread to end at its next pass (within about 100 ms); used to
    // shut a server down that never got its game.
    void stop() { stopRequested = true; }
    bool stopping() const { return stopRequested; }

private:
    std::atomic<bool> stopRequested{false};
};
