#pragma once
// The referee of the games between two players. It runs on a thread of its
// own: it seats the first two players that send a valid CH_JOIN, then keeps the
// authoritative board, applies the moves of the side on turn, answers
// requests, relays chat, and announces turns and the end of each game until a
// connection ends. After a game the two may agree to a rematch in the same
// connections.
#include <pthread.h>
#include <sys/time.h>

#include <atomic>

#include "chess/board.h"
#include "net/protocol.h"
#include "net/referee.h"
#include "net/socket.h"

// The game's state (turnAllowance, turnStart, teams, names, board, turn and
// the rule switches) is the RefereeState part, refereed by net/referee.h.
class ChessServer : public RefereeState {
public:
    Socket sockets[NUM_SEATS];
    int port;
    int numClients;  // seats filled so far
    pthread_t thread;

    // Set when the listening socket could not be set up; the thread then ends
    // without a game.
    bool listenFailed = false;
    // A game on this machine: listens on the loopback address only, and on a
    // free port of its own when `port` is taken.
    bool localOnly = false;
    // 0 until the thread listens, then the port it listens on; the negated
    // errno of the failure when it could not listen.
    std::atomic<int> listeningPort{0};
    // Set when a write to a seat failed; the game then ends as if that player
    // had left, whatever it still has buffered for the server to read.
    bool writeFailed[NUM_SEATS] = {false, false};

    ChessServer();

    // Starts the server thread; false when it could not be created.
    bool start();
    // Thread body: seats two players, then serves the game.
    static void* accept_func(void* server);
    // Serves the game, and every rematch, from the join replies on; returns
    // when a connection ends.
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
