#pragma once
// One player's end of the connection to the server. It is polled, never
// threaded: recvMessage handles whatever the server sent, mirrors the board
// into the board the application supplied, and reports events through the
// callbacks, all on the caller's thread. It never judges the rules; it applies
// what the server announces, after checking every value is in range.
#include <sys/time.h>

#include "chess/board.h"
#include "clock/time_control.h"
#include "net/protocol.h"
#include "net/socket.h"

struct ChessClient;

using OnConnected = void (*)(ChessClient* client);
using OnCapture = void (*)(ChessClient* client, ChessPiece captured, ChessPiece capturer);
using OnText = void (*)(ChessClient* client, char* text);
using OnGameOver = void (*)(ChessClient* client, CH_GAME_OVER_REASON reason);
// The move announced by CH_BOARD_CHANGED, with the board as it stood before it.
using OnMove = void (*)(ChessClient* client, const ChessPiece (&before)[64], WireMove move);
using OnResult = void (*)(ChessClient* client, GameOutcome outcome, GameEnding ending);
// An extension message without payload from the server: CH_DRAW_OFFER,
// CH_REMATCH or CH_TAKEBACK.
using OnNotice = void (*)(ChessClient* client, int type);

constexpr int CLIENT_NAME_SIZE = 128;

struct ChessClient {
    ChessPiece (*board)[64];  // kept equal to the server's board; null: board messages are ignored
    Team team;
    Team turn;
    char name[CLIENT_NAME_SIZE];
    char opponentName[CLIENT_NAME_SIZE];
    Socket sock;
    int awaitingJoin;
    int joined;
    int validMoveRows[MAX_VALID_MOVES];
    int validMoveCols[MAX_VALID_MOVES];
    int numValidMoves;
    WireSquare validMovesFor;  // the square those destinations belong to; (-1, -1) when not known
    int moveReplies;        // CH_MOVE replies received, so a sender can tell its move was answered
    int moveRefusals;       // those of them that refused the move
    int turnChanges;        // CH_CHANGE_TURN messages applied
    double ping;            // seconds from sending a CH_PING to its echo
    timeval turnDeadline;   // when the current turn's time runs out
    int animFromRow, animFromCol;
    int animToRow, animToCol;
    ChessPiece animPiece;     // the piece that moved, as it stood on the source
    ChessPiece animCaptured;  // what the move took (kind EMPTY when nothing)
    // Where the taken piece stood: the destination, or for an en passant
    // capture the square the taken pawn stood on.
    int animCapturedRow = 0, animCapturedCol = 0;
    timeval animStart;
    int animating;
    OnConnected onConnected;
    OnCapture onCapture;
    OnText onText;
    OnGameOver onGameOver;
    // Extension callbacks, null unless set after construction.
    OnMove onMove = nullptr;
    OnResult onResult = nullptr;
    OnNotice onNotice = nullptr;

    // The extensions' state of the current game; a new game (a CH_JOIN reply)
    // clears it, and so does a take-back, which withdraws a result and voids
    // offers.
    int gameOver = 0;            // CH_GAME_OVER arrived
    int drawOffered = 0;         // the opponent's draw offer stands (void after the next move)
    int rematchOffered = 0;      // the opponent asks for a rematch
    int resultOutcome = -1;      // the last CH_RESULT, -1 before one
    int resultEnding = -1;

    // The public server's token for this seat (CH_SESSION): what brings the
    // player back into its game in a new connection after a drop.
    unsigned char sessionToken[SESSION_TOKEN_BYTES] = {};
    int hasSession = 0;
    // The server sent CH_QUIT: the connection ended on purpose, not by a fault.
    int quitReceived = 0;

    // The features the server said it will use (its CH_HELLO answer), -1
    // before one arrived.
    long serverFeatures = -1;
    // The game's rules from CH_RULES (0 classic, 1 standard); the default
    // rules until one arrives.
    int rules = 0;
    // The game clocks of a timed game, from the last CH_CLOCK: each side's
    // milliseconds left as they stood at clockStamp, by Team, and the side
    // whose clock runs (CLOCK_SIDE_NONE when none does). hasClock is 0 until
    // the first frame of a game.
    uint32_t clockMillis[2] = {0, 0};
    int clockRunning = CLOCK_SIDE_NONE;
    int hasClock = 0;
    // The game's time control, from the clock frame that opens a game
    // (untimed until one arrives).
    TimeControl timeControl;
    timeval clockStamp{};
    // A side's time left now, counting down from the last frame when its
    // clock runs; never below 0.
    double clockSecondsLeft(Team side) const;

    ChessClient();
    ChessClient(ChessPiece (*board)[64], const char* name, OnConnected onConnected, OnCapture onCapture,
                OnText onText, OnGameOver onGameOver);

    // Handles every message available, waiting at most `timeout` seconds for
    // the first. Returns the number read; 0 when the connection closed.
    int recvMessage(double timeout);

    // Notes that a CH_VALID_MOVES request for `square` went out. Replies do not
    // name their square but come in the order of the requests, so each reply
    // is matched to the oldest request not yet answered.
    void expectValidMoves(WireSquare square);

private:
    static constexpr int MAX_PENDING_REQUESTS = 16;
    WireSquare pendingRequests[MAX_PENDING_REQUESTS];
    int pendingFirst = 0, pendingCount = 0;
    WireSquare takeOldestRequest();

    // CH_TAKEBACK arrived: the CH_BOARD that follows puts pieces back and
    // reports no captures.
    int restoringBoard = 0;

    void closeConnection();
    void startNewGame();
    // Reads a payload of len bytes, keeping the first `cap` in buf; returns
    // the count kept, or -1 (connection closed) when it did not all arrive.
    int readPayload(int len, unsigned char* buf, int cap);
    // False when the connection was closed while handling.
    bool handle(int type, int len);
    void applyBoard(const unsigned char* squares, bool reportCaptures);
    void applyMove(const WireMove& move);
};

// CH_HELLO asking for these features (FEATURE_...); the server answers with
// those it will use (serverFeatures).
void sendHello(Socket& sock, uint32_t features);

// `now` plus `seconds`, with the microseconds kept within 0..999999.
timeval deadlineAfter(timeval now, double seconds);
