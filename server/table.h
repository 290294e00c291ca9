#pragma once
// One game of the public server: the two seats, the referee that rules the
// game between them, those who watch it, and the seats' session tokens. A
// seat whose connection drops stays the player's for a window of time; its
// token brings the player back in a new connection.
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/referee.h"
#include "server/connection.h"
#include "server/tokens.h"

class ArchiveWriter;
class ClusterMember;
class ClusterRelay;
struct ClusterGameStart;
struct ClusterGame;

// The features the public server's players may ask for.
constexpr uint32_t PUBLIC_SERVER_FEATURES = FEATURE_WHOLE_GAME | FEATURE_PUBLIC | FEATURE_RULES | FEATURE_CLOCK;

// What a game is played by; players are paired only with players asking for the same.
struct GameTerms {
    RuleSet rules = DEFAULT_RULES;
    TimeControl timeControl;
    bool operator==(const GameTerms& o) const { return rules == o.rules && timeControl == o.timeControl; }
};

// Where a token leads.
struct SeatRef {
    int game;
    int seat;
};

// Connections per address, and the seats held for players who have gone:
// a seat kept for its player's return counts against the player's address
// like a connection, so that one address cannot pile up deserted games.
class AddressCounts {
public:
    void add(const std::string& address) { ++counts_[address]; }
    void remove(const std::string& address) {
        auto it = counts_.find(address);
        if (it != counts_.end() && --it->second <= 0) counts_.erase(it);
    }
    int of(const std::string& address) const {
        auto it = counts_.find(address);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    std::unordered_map<std::string, int> counts_;
};

// What the games of one server share.
struct TableShared {
    std::unordered_map<SessionToken, SeatRef, SessionTokenHash> tokens;  // live tokens only
    // Where a token, as its raw bytes, leads; null when nowhere.
    const SeatRef* seatOf(const std::string& tokenBytes) const {
        SessionToken token;
        if (tokenBytes.size() != token.size()) return nullptr;
        std::memcpy(token.data(), tokenBytes.data(), token.size());
        auto it = tokens.find(token);
        return it == tokens.end() ? nullptr : &it->second;
    }
    AddressCounts addresses;
    int deserted = 0;     // running games whose players have both gone
    int maxDeserted = 0;  // beyond this a deserted game ends at once
    ArchiveWriter* archive = nullptr;
    ClusterMember* cluster = nullptr;  // --cluster: games and moves kept in Redis
    ClusterRelay* relay = nullptr;     // --cluster: each token given is told to the other nodes
    bool verbose = false;
    double reconnectWindow = 40.0;
    const TimeSource* timeSource = &steadyTimeSource();  // of the game clocks
};

class Table : public RefereeHost {
public:
    // Seats the two players: `first` joined first and takes seat 0.
    Table(int number, Connection* first, Connection* second, TableShared& shared, bool automaticDraws,
          const GameTerms& terms);
    // A game in progress taken over from a node of the cluster that died:
    // seat 0 plays white, both seats are away (since `game.awayMs` ago) and
    // their tokens lead here. valid() is false when its moves cannot be
    // replayed.
    Table(int number, const ClusterGame& game, TableShared& shared, bool automaticDraws);
    ~Table() override;
    bool valid() const { return valid_; }

    // Sends the opening frames: the game begins.
    void start();

    int number() const { return number_; }
    Referee& referee() { return referee_; }
    const RefereeState& state() const { return state_; }
    Connection* seat(int i) const { return seats_[i]; }
    const char* name(int i) const { return state_.names[i].c_str(); }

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
    // The cluster's store has move `ply` of this game: once it has the last
    // one, what was held since the first waiting move goes out.
    void moveStored(int ply);
    // Ends the game of a player away longer than the window.
    void checkAway(Clock::time_point now);
    // When checkAway next has something to do: the end of the earliest away
    // player's window; Clock::time_point::max() when no one is away from a running game.
    Clock::time_point awayDeadline() const;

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
    // Whether the seat may send one more chat line now: at most `lines` in any
    // `windowSeconds`. The count is the seat's, so it carries across resumes.
    bool chatAllowed(int seat, int lines, double windowSeconds, Clock::time_point now);
    // How the game ended, once it has: "1-0", "0-1", "1/2-1/2" or "*", and in words.
    const char* result() const { return result_; }
    const char* ending() const { return ending_; }

    // RefereeHost
    void send(int seat, int type, const void* data, int len) override;
    void sendToBoth(int type, const void* data, int len) override;
    void sendToWatchers(int type, const void* data, int len) override;
    void log(bool detail, const char* line) override;
    bool logsDetails() const override { return shared_.verbose; }
    uint32_t features() const override { return PUBLIC_SERVER_FEATURES; }
    Millis roundTrip(int seat) override;
    void opened() override;
    void ended(const Ending& ending) override;

private:
    void tell(int seat, const std::string& text);
    void sendToken(int seat);
    void renewToken(int seat);
    void forgetTokens();
    void record(const char* result, const char* ending);
    ClusterGameStart clusterStart() const;
    void release(int seat);
    void markAway(int seat, const std::string& address);
    void clearAway(int seat);
    void countDeserted();
    void holdAnnouncements();
    void endDeserted();

    const int number_;
    TableShared& shared_;
    RefereeState state_;
    Referee referee_;
    Connection* seats_[NUM_SEATS];
    std::vector<Connection*> watchers_;
    SessionToken tokens_[NUM_SEATS] = {};
    bool tokenLive_[NUM_SEATS] = {false, false};
    bool tokenSent_[NUM_SEATS] = {false, false};
    bool away_[NUM_SEATS] = {false, false};
    char awayFrom_[NUM_SEATS][INET_ADDRSTRLEN] = {};  // the address an away seat counts against
    bool countedDeserted_ = false;
    Clock::time_point awaySince_[NUM_SEATS];
    // When each seat's recent chat lines arrived, oldest first: a few at
    // most, and nothing allocated for a seat that never chats.
    std::vector<Clock::time_point> chat_[NUM_SEATS];
    std::time_t started_ = 0;
    bool done_ = false;  // ended without a result (quit): nothing more to play
    bool valid_ = true;
    bool holding_ = false;  // a move's announcement waits for the cluster's store
    // Both from the tables of results and endings, which outlive every game.
    const char* result_ = "*";
    const char* ending_ = "";
};
