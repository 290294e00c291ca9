#pragma once
// One game of the public server: the two seats, the referee that rules the
// game between them, those who watch it, and the seats' session tokens. A
// seat whose connection drops stays the player's for a window of time; its
// token brings the player back in a new connection.
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/referee.h"
#include "server/connection.h"
#include "server/tokens.h"

class Archive;

// Where a token leads.
struct SeatRef {
    int game;
    int seat;
};

// What the games of one server share.
struct TableShared {
    std::unordered_map<std::string, SeatRef> tokens;  // live tokens only
    Archive* archive = nullptr;
    bool verbose = false;
    double reconnectWindow = 40.0;
};

class Table : public RefereeHost {
public:
    // Seats the two players: `first` joined first and takes seat 0.
    Table(int number, Connection* first, Connection* second, TableShared& shared, bool automaticDraws);
    ~Table() override;

    // Sends the opening frames: the game begins.
    void start();

    int number() const { return number_; }
    Referee& referee() { return referee_; }
    const GameState& state() const { return state_; }
    Connection* seat(int i) const { return seats_[i]; }
    const char* name(int i) const { return state_.names[i]; }

    // The seat said hello after the game began: it gets its token now.
    void helloFrom(int seat);
    // The seat's connection is gone; a running game waits for its return.
    void seatLost(int seat);
    // The player leaves a finished game (to join the queue again).
    void leave(int seat);
    // The player quit with CH_QUIT: the other is told, both connections end,
    // and a running game is recorded as abandoned by the quitter.
    void quit(int seat);
    // A player back with its token, in connection c.
    void resume(int seat, Connection* c);
    // Ends the game of a player away longer than the window.
    void checkAway(Clock::time_point now);

    void addWatcher(Connection* c);
    void removeWatcher(Connection* c);
    // Tells the watchers why, and ends their connections.
    void letWatchersGo(const std::string& notice);

    // The server stops: a running game is recorded as unfinished and
    // everyone is told and let go.
    void shutDown();

    // Running: not over and not abandoned.
    bool running() const { return !referee_.over() && !done_; }
    // Nothing left to serve: the game is over and both players have gone.
    bool finished() const;
    // The line of this game in the CH_GAMES list.
    std::string listing() const;
    // How the game ended, once it has: "1-0", "0-1", "1/2-1/2" or "*", and in words.
    const std::string& result() const { return result_; }
    const std::string& ending() const { return ending_; }

    // RefereeHost
    void send(int seat, int type, const void* data, int len) override;
    void sendToBoth(int type, const void* data, int len) override;
    void sendToWatchers(int type, const void* data, int len) override;
    void log(bool detail, const char* line) override;
    void opened() override;
    void ended(const Ending& ending) override;

private:
    void tell(int seat, const std::string& text);
    void sendToken(int seat);
    void forgetTokens();
    void record(const char* result, const char* ending);
    void release(int seat);

    const int number_;
    TableShared& shared_;
    GameState state_;
    Referee referee_;
    Connection* seats_[NUM_SEATS];
    std::vector<Connection*> watchers_;
    SessionToken tokens_[NUM_SEATS] = {};
    bool tokenLive_[NUM_SEATS] = {false, false};
    bool tokenSent_[NUM_SEATS] = {false, false};
    bool away_[NUM_SEATS] = {false, false};
    Clock::time_point awaySince_[NUM_SEATS];
    std::time_t started_ = 0;
    bool done_ = false;  // ended without a result (quit): nothing more to play
    std::string result_ = "*", ending_;
};
