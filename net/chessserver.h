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

    // Ends a game drawn on the third occurrence of a position, after 50 moves
    // by each side without a capture or a pawn move, and when neither side can
    // mate. Off, games end only by checkmate, stalemate, resignation or
    // agreement.
    bool automaticDraws = true;
    // Honours CH_TAKEBACK. Only for a local game, where one person plays both
    // sides: between two players a take-back would need the other's consent.
    bool allowTakeBack = false;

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
