#pragma once
// The referee of one game between two seats: the rules, the clock, the chat
// relay and the extensions (results, resignation, draw offers, rematches,
// take-back). It never touches a connection: it is handed whole frames and
// answers through its host, so that the one-game server and the public
// server referee games the same way while each keeps its own connections.
#include <sys/time.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/draws.h"
#include "clock/game_clock.h"
#include "net/framereader.h"
#include "net/game_rules.h"
#include "net/played_move.h"
#include "net/protocol.h"

constexpr int NUM_SEATS = 2;
constexpr int NAME_SIZE = 128;

// A player's name as the referee keeps it: at most NAME_SIZE - 1 bytes, up
// to a first zero byte, stored at its length (a server of thousands of
// games keeps two a game).
inline std::string seatName(const std::string& name) {
    return std::string(name.c_str(), strnlen(name.c_str(), NAME_SIZE - 1));
}

// What the referee keeps of a game besides its history and its position
// (the board is the referee's: Referee::board()).
struct RefereeState {
    double turnAllowance = 60.0;  // seconds for one turn, announced with every change of turn
    timeval turnStart{};          // when the current turn began
    Team teams[NUM_SEATS] = {BLACK, WHITE};
    std::string names[NUM_SEATS];  // set with seatName
    Team turn = BLACK;
    // Ends a game drawn on the third occurrence of a position, after 50 moves
    // by each side without a capture or a pawn move, and when neither side can
    // mate. Off, games end only by checkmate, stalemate, resignation or
    // agreement.
    bool automaticDraws = true;
    // Honours CH_TAKEBACK. Only for a local game, where one person plays both
    // sides: between two players a take-back would need the other's consent.
    bool allowTakeBack = false;
    // With a time control each side has a game clock that the server keeps
    // and enforces; without one (the default) the turn clock above is
    // announced and never enforced.
    TimeControl timeControl;
    const TimeSource* timeSource = &steadyTimeSource();
    // A game set up from this position, white to move; null: the initial
    // position.
    const ChessPiece* startPosition = nullptr;
    // The rules of the games: the game's own (classic) or standard chess.
    RuleSet rules = DEFAULT_RULES;
};

// How a game ended, as CH_GAME_OVER and CH_RESULT tell it.
struct Ending {
    CH_GAME_OVER_REASON reason;
    GameOutcome outcome;
    GameEnding ending;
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
    // An extension frame for those who follow the game without playing it;
    // each gets it when it speaks the type's feature.
    virtual void sendToWatchers(int, const void*, int) {}
    // The features this host's players may use (answered to CH_HELLO).
    virtual uint32_t features() const { return FEATURE_WHOLE_GAME | FEATURE_RULES | FEATURE_CLOCK; }
    // The round trip to the seat as the connection measured it, in
    // milliseconds; 0 when unknown or the seat is away.
    virtual Millis roundTrip(int) { return 0; }
    // A log line without its end of line. Details are the per-message
    // chatter; the rest are the events of the game.
    virtual void log(bool detail, const char* line) = 0;
    // Whether detail lines are written at all: when not, the referee spends
    // nothing on them (a busy server formats no line it throws away).
    virtual bool logsDetails() const { return true; }
    // A game has started: its opening frames are out.
    virtual void opened() {}
    // The current game has ended; its moves are still the referee's.
    virtual void ended(const Ending&) {}
};

class Referee {
public:
    // What to do with a frame whose header has arrived.
    enum class Admit { READ_PAYLOAD, KICK, QUIT };

    Referee(RefereeState& state, RefereeHost& host) : s_(state), host_(host) {}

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

    // A game in progress brought back from elsewhere, sending nothing: its
    // moves replayed from the start, the side to move on turn with its clock
    // running for `spent` ms, each side's time as it stood after the last
    // move. False (and a game not to be played) when a move is not legal.
    bool restore(const std::vector<PlayedMove>& moves, Millis whiteLeft, Millis blackLeft, Millis spent);

    // Hands the turn to the other side and announces it to both seats.
    void changeTurns();
    // Ends the game in progress as the host decides (an absent player).
    void end(const Ending& ending);
    // Ends a timed game whose flag has fallen. Hosts call it at least every
    // few milliseconds; it returns the milliseconds until the running flag
    // can fall, or -1 when no clock runs.
    Millis tick();

    // The features the seat asked for in CH_HELLO and the host took.
    void setFeatures(int seat, uint32_t features) {
        seats_[seat].saidHello = true;
        seats_[seat].features = features & host_.features();
    }
    uint32_t features(int seat) const { return seats_[seat].features; }
    bool over() const { return over_; }
    // The board as it stands.
    void board(Board& out) const { rules_.board(out); }
    // The moves of the current game: how many, one of them, or a copy of all.
    size_t moveCount() const { return moves_.size(); }
    PlayedMove playedMove(size_t i) const { return unpackMove(moves_[i]); }
    std::vector<PlayedMove> moves() const;
    // Seconds left for the side on turn: of its game clock in a timed game,
    // else of the turn (negative once used up).
    double timeLeft() const;
    // The clock frame's payload as the clocks stand now.
    WireClock wireClock() const;
    // CH_CLOCK's payload: the clocks, and with `start` the time control after
    // them (net/protocol.h); returns its length.
    int clockPayload(unsigned char (&out)[CLOCK_START_PAYLOAD_SIZE], bool start) const;
    const GameClock& clock() const { return clock_; }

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
        Millis reportedRoundTrip = 0;   // the player's own measure (CH_CLOCK), for the lag credit
        uint32_t features = 0;          // from CH_HELLO; kept across rematches and drops
        bool saidHello = false;
        bool offersDraw = false;        // its offer stands until its next move
        bool asksRematch = false;
    };

    // The position before a move (its side to move made it), for taking it back.
    struct Ply {
        GameRules before;
    };

    void sendJoinReply(int seat);
    void sendRules(int seat);
    void sendBoard(int seat);
    void sendBoardToBoth();
    void notify(int seat, int type, const void* data = nullptr, int len = 0);
    void ignored(int seat, const char* request, const char* why);

    void validMoves(int seat, WireSquare square);
    void move(int seat, const WireMove& m, int promotion);
    void timeRemaining(int seat);
    void clockRequest(int seat, const FrameReader& reader);
    // The clocks of a timed game; `start` adds the time control (a game's
    // first clock frame to that connection).
    void sendClock(int seat, bool start = false);
    void sendClockToAll(bool start = false);
    Millis roundTrip(int seat);
    void flagFell();
    void text(int seat, const FrameReader& reader);
    void hello(int seat, const FrameReader& reader);
    void resign(int seat);
    void drawOffer(int seat);
    void rematch(int seat);
    void takeBack(int seat);

    RefereeState& s_;
    RefereeHost& host_;
    Seat seats_[NUM_SEATS];
    std::vector<Ply> plies_;  // the positions before the moves of the current game
    std::vector<PackedMove> moves_;
    DrawTracker draws_;
    bool over_ = false;  // the current game has ended; moves are refused
    GameClock clock_{TimeControl{}, steadyTimeSource()};
    GameRules rules_;
};
