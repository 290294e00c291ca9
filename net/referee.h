#pragma once
// The referee of one game between two seats: the rules, the clock, the chat
// relay and the extensions (results, resignation, draw offers, rematches,
// take-back). It never touches a connection: it is handed whole frames and
// answers through its host, so that the one-game server and the public
// server referee games the same way while each keeps its own connections.
#include <sys/time.h>

#include <vector>

#include "chess/board.h"
#include "chess/draws.h"
#include "net/framereader.h"
#include "net/protocol.h"

constexpr int NUM_SEATS = 2;
constexpr int NAME_SIZE = 128;

// What the referee keeps of a game besides its history.
struct GameState {
    double turnAllowance = 60.0;  // seconds for one turn, announced with every change of turn
    timeval turnStart{};          // when the current turn began
    Team teams[NUM_SEATS] = {BLACK, WHITE};
    char names[NUM_SEATS][NAME_SIZE] = {};
    ChessPiece board[BOARD_SQUARES];
    Team turn = BLACK;
    // Ends a game drawn on the third occurrence of a position, after 50 moves
    // by each side without a capture or a pawn move, and when neither side can
    // mate. Off, games end only by checkmate, stalemate, resignation or
    // agreement.
    bool automaticDraws = true;
    // Honours CH_TAKEBACK. Only for a local game, where one person plays both
    // sides: between two players a take-back would need the other's consent.
    bool allowTakeBack = false;
};

// How a game ended, as CH_GAME_OVER and CH_RESULT tell it.
struct Ending {
    CH_GAME_OVER_REASON reason;
    GameOutcome outcome;
    GameEnding ending;
};

// A move as the referee applied it.
struct PlayedMove {
    int fromRow, fromCol, toRow, toCol;
};

// The side of the referee that holds the connections.
class RefereeHost {
public:
    virtual ~RefereeHost() = default;
    // One frame to one seat.
    virtual void send(int seat, int type, const void* data, int len) = 0;
    // A frame that both players receive: seat 0, then seat 1.
    virtual void sendToBoth(int type, const void* data, int len) {
        send(0, type, data, len);
        send(1, type, data, len);
    }
    // An extension frame for those who follow the game without playing it.
    virtual void sendToWatchers(int, const void*, int) {}
    // A log line without its end of line. Details are the per-message
    // chatter; the rest are the events of the game.
    virtual void log(bool detail, const char* line) = 0;
    // A game has started: its opening frames are out.
    virtual void opened() {}
    // The current game has ended; its moves are still those of referee.moves().
    virtual void ended(const Ending&) {}
};

class Referee {
public:
    // What to do with a frame whose header has arrived.
    enum class Admit { READ_PAYLOAD, KICK, QUIT };

    Referee(GameState& state, RefereeHost& host) : s_(state), host_(host) {}

    // The join replies, the board and the first turn: the start of the first
    // game and of every rematch.
    void open();
    // The same opening for one seat in the middle of a game, with the time
    // left on the clock: a player who comes back.
    void reopen(int seat);

    // Decides from the header how much of the payload to keep (with
    // reader.keep), or that the sender must go.
    Admit admit(int seat, FrameReader& reader);
    // Acts on a complete frame.
    void handle(int seat, const FrameReader& reader);

    // Hands the turn to the other side and announces it to both seats.
    void changeTurns();
    // Ends the game in progress as the host decides (an absent player).
    void end(const Ending& ending);

    void setSpeaksExtensions(int seat) { seats_[seat].speaksExtensions = true; }
    bool speaksExtensions(int seat) const { return seats_[seat].speaksExtensions; }
    bool over() const { return over_; }
    const std::vector<PlayedMove>& moves() const { return moves_; }
    // Seconds left on the clock of the side on turn (negative once used up).
    double timeLeft() const;

    // A log line through the host, printf-style.
    void say(bool detail, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    struct Extension {
        int type;
        const char* name;
        void (Referee::*handle)(int seat);
    };
    static const Extension* extension(int type);

    struct Seat {
        bool speaksExtensions = false;  // sent CH_HELLO; kept across rematches
        bool offersDraw = false;        // its offer stands until its next move
        bool asksRematch = false;
    };

    // The position before a move, for taking it back.
    struct Ply {
        ChessPiece before[BOARD_SQUARES];
        Team mover;
    };

    void sendJoinReply(int seat);
    void sendBoard(int seat);
    void sendBoardToBoth();
    void notify(int seat, int type, const void* data = nullptr, int len = 0);
    void ignored(int seat, const char* request, const char* why);

    void validMoves(int seat, WireSquare square);
    void move(int seat, const WireMove& m);
    void timeRemaining(int seat);
    void text(int seat, const FrameReader& reader);
    void hello(int seat);
    void resign(int seat);
    void drawOffer(int seat);
    void rematch(int seat);
    void takeBack(int seat);

    GameState& s_;
    RefereeHost& host_;
    Seat seats_[NUM_SEATS];
    std::vector<Ply> plies_;  // the positions before the moves of the current game
    std::vector<PlayedMove> moves_;
    DrawTracker draws_;
    bool over_ = false;  // the current game has ended; moves are refused
};
