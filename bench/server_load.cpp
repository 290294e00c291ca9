// Load generator for the public server: N games of two scripted players
// each, all in this one process on one epoll loop. Every player joins,
// plays random legal moves from a seeded playout at a set total rate, chats
// now and then, pings, and a share of them drop their connection once and
// come back with their session token. Each player keeps its own copy of its
// board and checks every board and move it receives against it, so a game
// lost or mixed up shows as a mismatch. Prints moves per second, the round
// trip from CH_MOVE to its CH_BOARD_CHANGED (median, 99th percentile,
// maximum), the server's memory and the server's CPU time per move (its user
// and system time from /proc over the measured span, divided by the moves:
// the figure to trust on a shared machine, where round trips are noisy), and
// the share of a core the server and this generator each used over the
// span, which tells which of the two runs out first.
// Asserts nothing.
//
// With --threads N the players are split into N groups, each on an epoll
// loop and thread of its own, so that on a machine of few cores the
// generator is not the bottleneck.
//
// With --timed-games N the first N games ask for a time control (--time,
// default 0.05+0) and follow the clocks: each player notes when the running
// side's flag is due from every CH_CLOCK it gets, and a game ended on time
// shows how late the flag came after that. Their round trips are reported
// apart from the untimed games'.
//
// With --web-followers N the server also serves its web site, and N
// WebSocket followers (a browser's game page each) spread over the games
// follow them from a thread of their own; it then also prints how long a
// move takes from the player's CH_MOVE to a follower (median, p99, maximum).
//
// With --kill-at S --nodes PID,PID,... (the nodes of a cluster behind the
// balancer at --port) the node that holds the most connections is killed
// (SIGKILL) S seconds into the measured span. Its players come back through
// the balancer with their tokens, retrying until a live node seats them,
// and check the board they are shown: their own copy, or their copy with
// the one move that was on its way when the node died (applied and stored
// by the node, its announcement lost with it). Prints how many were cut
// off, came back, moved again and were lost, and the time from the kill to
// the last resumed game's next move.
//
//   server_load [--games N] [--rate MOVES_PER_S] [--seconds S] [--seed K] [--drop-share F]
//               [--timed-games N] [--time M+S] [--threads N]
//               [--port P --pid PID]      measure a running chess-server instead of starting one
//               [--port P1,P2,.. --pid PID1,PID2,..]  ... or the nodes of a cluster: the players
//                                         spread over them in turn, so that the two of a game
//                                         are on different nodes (their CPU times are added up)
//               [--kill-at S --nodes PID,...]  kill the busiest node of a cluster during the run
//   server_load --ramp [--per-game-rate R]  double the games until the 99th percentile passes 50 ms
//   server_load --web-followers N       ... with N browsers following the games on the web site
#include <csignal>
#include <dirent.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_process.h"
#include "bench/web_followers.h"
#include "chess/rules.h"
#include "clock/time_control.h"
#include "net/socket.h"
#include "server/connection.h"
#include "tests/net/loopback.h"

namespace {

struct Options {
    int games = 1000;
    double rate = 500.0;  // moves per second over all games
    double seconds = 20.0;
    unsigned seed = 1;
    double dropShare = 0.05;  // players that drop once and resume
    int port = 0;             // 0: start chess-server here
    std::vector<int> ports;   // a cluster's nodes, the players spread over them (port is the first)
    std::vector<int> pids;    // and their processes
    int pid = 0;
    bool ramp = false;
    double perGameRate = 0.5;
    int timedGames = 0;
    TimeControl timeControl{3000, 0};
    int webFollowers = 0;
    int threads = 1;
    double killAt = -1;      // seconds into the span; < 0: no node is killed
    std::vector<int> nodes;  // the cluster's node processes
};

// A player cut off by a node's death tries again this often, for this long.
constexpr double FAILOVER_RETRY_SECONDS = 0.3;
constexpr double FAILOVER_PATIENCE_SECONDS = 30.0;
// When the node was killed, in seconds on the steady clock (0: not yet).
std::atomic<double> killedAt{0.0};

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Figures {
    long moves = 0, mismatches = 0, refused = 0, lost = 0, resumes = 0, gamesEnded = 0, chats = 0, pings = 0;
    std::vector<double> rtt;       // seconds, untimed games
    std::vector<double> rttTimed;  // seconds, timed games
    std::vector<double> flagLate;  // seconds from the flag's due time to the end of the game
    long flags = 0, drawnOnTime = 0;
    // After the kill: players cut off, back in their game, moved again in it,
    // never back; boards shown with the move that was on its way.
    long cutOff = 0, cameBack = 0, movedAgain = 0, neverBack = 0, inFlightFound = 0;
    double lastMoveAfterKill = 0;  // seconds from the kill
    double lastBackAfterKill = 0;
    std::vector<double> movedAfterKill;  // seconds from the kill to each resumed player's next move

    void add(const Figures& o) {
        moves += o.moves, mismatches += o.mismatches, refused += o.refused, lost += o.lost, resumes += o.resumes;
        gamesEnded += o.gamesEnded, chats += o.chats, pings += o.pings, flags += o.flags;
        drawnOnTime += o.drawnOnTime;
        cutOff += o.cutOff, cameBack += o.cameBack, movedAgain += o.movedAgain, neverBack += o.neverBack;
        inFlightFound += o.inFlightFound;
        lastMoveAfterKill = std::max(lastMoveAfterKill, o.lastMoveAfterKill);
        lastBackAfterKill = std::max(lastBackAfterKill, o.lastBackAfterKill);
        movedAfterKill.insert(movedAfterKill.end(), o.movedAfterKill.begin(), o.movedAfterKill.end());
        rtt.insert(rtt.end(), o.rtt.begin(), o.rtt.end());
        rttTimed.insert(rttTimed.end(), o.rttTimed.begin(), o.rttTimed.end());
        flagLate.insert(flagLate.end(), o.flagLate.begin(), o.flagLate.end());
    }
};

struct Player {
    int index = 0;
    Connection link;
    std::mt19937 rng;
    Board board;
    Team team = WHITE, turn = WHITE;
    bool inGame = false, resuming = false, dropped = false, gone = false;
    Bytes token;
    bool awaitingMove = false;
    Clock::time_point moveSent;
    Clock::time_point dueAt;  // when to move, while on turn
    bool due = false;
    Clock::time_point dropAt;
    bool willDrop = false;
    bool timed = false;
    Clock::time_point flagDue;  // of the running side, from the last CH_CLOCK
    int running = CLOCK_SIDE_NONE;
    // Cut off by a node's death: coming back until `giveUpAt`; back in its
    // game; moved again since.
    bool failingOver = false, failedOver = false, movedSinceFailover = false;
    Clock::time_point giveUpAt;
};

// The players of games [firstGame, firstGame + games) on one epoll loop.
class Load {
public:
    // Records when each player last sent a move in `moveSentAt` (in seconds
    // on the steady clock, by player number over all groups), for the web followers.
    Load(const Options& o, std::vector<int> ports, int firstGame, int games, MoveTimes& moveSentAt)
        : o_(o), ports_(std::move(ports)), firstPlayer_(2 * firstGame), games_(games), interval_(double(o.games) / o.rate),
          moveSentAt_(moveSentAt) {}
    ~Load() {
        for (Player& p : players_)
            if (p.link.fd >= 0) close(p.link.fd);
        if (epoll_ >= 0) close(epoll_);
    }

    bool connectAll() {
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        players_.resize(size_t(2 * games_));
        std::uniform_real_distribution<double> when(0.3, 0.8);
        for (size_t i = 0; i < players_.size(); ++i) {
            Player& p = players_[i];
            p.index = int(i);
            p.rng.seed(o_.seed * 7919u + unsigned(firstPlayer_ + int(i)));
            p.willDrop = std::uniform_real_distribution<double>(0, 1)(p.rng) < o_.dropShare;
            p.dropAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(when(p.rng) * o_.seconds));
            if (!open(p)) return false;
            const int number = firstPlayer_ + int(i);
            const std::string name = "p" + std::to_string(number);
            p.link.queue(CH_JOIN, name.data(), int(name.size()));
            p.timed = number / 2 < o_.timedGames;
            if (p.timed) {
                unsigned char features[FEATURES_PAYLOAD_SIZE], control[CLOCK_CONTROL_SIZE];
                encodeInt32(int32_t(FEATURE_WHOLE_GAME | FEATURE_PUBLIC | FEATURE_CLOCK), features);
                encodeInt32(int32_t(o_.timeControl.base), control);
                encodeInt32(int32_t(o_.timeControl.increment), control + 4);
                p.link.queue(CH_HELLO, features, FEATURES_PAYLOAD_SIZE);
                p.link.queue(CH_CLOCK, control, CLOCK_CONTROL_SIZE);
            } else {
                p.link.queue(CH_HELLO, nullptr, 0);
            }
            p.link.flush();
        }
        return true;
    }

    // Runs for `seconds` once every group's players are seated (`go` becomes
    // true), serving its own until then; returns the figures of that span.
    Figures run(std::atomic<int>& seatedGroups, const std::atomic<bool>& go) {
        const Clock::time_point start = Clock::now();
        while (started_ < players_.size() && since(start) < 60.0) loop(2);
        if (started_ < players_.size()) std::fprintf(stderr, "only %zu of %zu players seated\n", started_, players_.size());
        ++seatedGroups;
        while (!go.load()) loop(2);
        f_ = Figures();
        measuring_ = Clock::now();
        while (since(measuring_) < o_.seconds) loop(1);
        elapsed_ = since(measuring_);
        return f_;
    }

    double elapsed() const { return elapsed_; }

private:
    bool open(Player& p) {
        // In turn over the nodes: player 2k and 2k+1 (a game, as they join) on different ones.
        const int fd = connectTo(ports_[size_t(firstPlayer_ + p.index) % ports_.size()], 10.0);
        if (fd < 0) {
            std::fprintf(stderr, "could not connect player %d\n", p.index);
            return false;
        }
        p.link = Connection();
        p.link.fd = fd;
        p.link.id = p.index;
        p.link.touchList = &unflushed_;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = uint64_t(p.index);
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
        return true;
    }

    void loop(int waitMs) {
        epoll_event events[512];
        const int n = epoll_wait(epoll_, events, 512, waitMs);
        for (int k = 0; k < n; ++k) read(players_[events[k].data.u64]);
        const Clock::time_point now = Clock::now();
        while (!schedule_.empty() && schedule_.top().first <= now) {
            Player& p = players_[size_t(schedule_.top().second)];
            schedule_.pop();
            act(p, now);
        }
        flushQueued();
    }

    // Writes what was queued in this pass; a player whose socket took only
    // part stays on the list.
    void flushQueued() {
        std::vector<long> queued;
        queued.swap(unflushed_);
        for (long index : queued) {
            Connection& link = players_[size_t(index)].link;
            link.touched = false;
            if (!link.out.empty() && link.flush() && !link.out.empty()) link.touch();
        }
    }

    void read(Player& p) {
        FrameReader& r = p.link.reader;
        for (;;) {
            switch (r.pump(p.link.fd)) {
                case FrameReader::PENDING:
                    return;
                case FrameReader::CLOSED:
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, p.link.fd, nullptr);
                    if (cutOffByKill(p)) return;
                    if (!p.gone) ++f_.lost;
                    p.gone = true;
                    return;
                case FrameReader::HEADER_READY:
                    r.keep(MESSAGE_BUFFER_SIZE);
                    if (!r.payloadDone()) break;
                    [[fallthrough]];
                case FrameReader::FRAME_READY:
                    handle(p, r);
                    r.reset();
                    break;
            }
        }
    }

    void handle(Player& p, const FrameReader& r) {
        const unsigned char* d = r.payload();
        switch (r.type()) {
            case CH_JOIN:
                if (p.failingOver) {
                    p.failingOver = false;
                    p.failedOver = true;
                    p.awaitingMove = false;  // its answer, if any, went with the node
                    ++f_.cameBack;
                    f_.lastBackAfterKill = std::max(f_.lastBackAfterKill, steadySeconds(Clock::now()) - killedAt.load());
                }
                p.team = std::strncmp(reinterpret_cast<const char*>(d), "white", 5) == 0 ? WHITE : BLACK;
                if (!p.resuming) initBoard(p.board);
                if (!p.inGame) ++started_;
                p.inGame = true;
                return;
            case CH_BOARD: {
                unsigned char mine[BOARD_PAYLOAD_SIZE];
                encodeBoard(p.board, mine);
                const bool same = r.kept() == BOARD_PAYLOAD_SIZE && std::memcmp(mine, d, BOARD_PAYLOAD_SIZE) == 0;
                if (!same && p.failedOver && p.resuming && withMoveInFlight(p, d, r.kept()))
                    ++f_.inFlightFound;
                else if (!same)
                    ++f_.mismatches;
                p.resuming = false;
                return;
            }
            case CH_BOARD_CHANGED: {
                const WireMove m = decodeMove(d);
                if (r.kept() != MOVE_PAYLOAD_SIZE || !onBoard(m.from) || !onBoard(m.to) ||
                    !isLegalMove(p.board, m.from.row, m.from.col, m.to.row, m.to.col)) {
                    ++f_.mismatches;
                    return;
                }
                movePiece(p.board, m.from.row, m.from.col, m.to.row, m.to.col);
                if (p.failedOver && !p.movedSinceFailover) {
                    p.movedSinceFailover = true;
                    ++f_.movedAgain;
                    f_.lastMoveAfterKill = std::max(f_.lastMoveAfterKill, steadySeconds(Clock::now()) - killedAt.load());
                    f_.movedAfterKill.push_back(steadySeconds(Clock::now()) - killedAt.load());
                }
                if (p.awaitingMove) {
                    p.awaitingMove = false;
                    (p.timed ? f_.rttTimed : f_.rtt).push_back(since(p.moveSent));
                    ++f_.moves;
                }
                return;
            }
            case CH_CLOCK: {
                WireClock c;
                const bool lengthKnown = r.kept() == CLOCK_PAYLOAD_SIZE || r.kept() == CLOCK_START_PAYLOAD_SIZE;
                if (!lengthKnown || !decodeClock(d, c)) return;
                p.running = c.running;
                if (c.running == CLOCK_SIDE_NONE) return;
                const uint32_t left = c.running == WHITE ? c.whiteMillis : c.blackMillis;
                p.flagDue = Clock::now() + std::chrono::milliseconds(left);
                return;
            }
            case CH_RESULT:
                // Counted once per game, by the side whose flag fell.
                if (r.kept() != RESULT_PAYLOAD_SIZE || p.running != int(p.team)) return;
                if (d[1] != ENDING_TIME && d[1] != ENDING_TIME_INSUFFICIENT_MATERIAL) return;
                ++f_.flags;
                if (d[1] == ENDING_TIME_INSUFFICIENT_MATERIAL) ++f_.drawnOnTime;
                f_.flagLate.push_back(std::chrono::duration<double>(Clock::now() - p.flagDue).count());
                return;
            case CH_MOVE:
                if (d[0] != 1) ++f_.refused;
                if (d[0] != 1) p.awaitingMove = false;
                return;
            case CH_CHANGE_TURN:
                p.turn = d[0] == WHITE ? WHITE : BLACK;
                if (p.turn == p.team) {
                    std::uniform_real_distribution<double> jitter(0.5, 1.5);
                    at(p, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(interval_ * jitter(p.rng))));
                }
                return;
            case CH_SESSION:
                p.token.assign(d, d + r.kept());
                return;
            case CH_GAME_OVER:
                ++f_.gamesEnded;
                p.awaitingMove = false;
                p.link.queue(CH_REMATCH, nullptr, 0);
                return;
            case CH_QUIT:
                ++f_.lost;
                p.gone = true;
                return;
            case CH_TEXT:
                // A node that cannot seat it yet: try again through the balancer.
                if (p.failingOver && std::strncmp(reinterpret_cast<const char*>(d), "unknown or expired session",
                                                  size_t(std::min(r.kept(), 26))) == 0)
                    retryLater(p);
                return;
            default:  // results, rematch requests, chat, ping echoes
                return;
        }
    }

    void at(Player& p, Clock::time_point when) { schedule_.push({when, p.index}); }

    // The connection closed after the node was killed: the player comes back
    // through the balancer if it has a token.
    bool cutOffByKill(Player& p) {
        if (o_.killAt < 0 || killedAt.load() == 0 || p.gone || p.token.empty()) return false;
        close(p.link.fd);
        p.link.fd = -1;
        if (!p.failingOver) {
            p.failingOver = true;
            p.failedOver = p.movedSinceFailover = false;
            p.giveUpAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(FAILOVER_PATIENCE_SECONDS));
            ++f_.cutOff;
        }
        retryLater(p);
        return true;
    }

    void retryLater(Player& p) {
        if (p.link.fd >= 0) {
            epoll_ctl(epoll_, EPOLL_CTL_DEL, p.link.fd, nullptr);
            close(p.link.fd);
            p.link.fd = -1;
        }
        if (Clock::now() > p.giveUpAt) {
            p.gone = true;
            ++f_.neverBack;
            return;
        }
        at(p, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(FAILOVER_RETRY_SECONDS)));
    }

    void comeBack(Player& p) {
        if (!open(p)) return retryLater(p);
        p.link.reader.reset();
        p.resuming = true;
        p.link.queue(CH_RESUME, p.token.data(), int(p.token.size()));
        p.link.flush();
    }

    // The board shown on return is the player's copy with one legal move of
    // the side that was on turn: the move on its way when the node died. The
    // player takes it as its copy.
    static bool withMoveInFlight(Player& p, const unsigned char* shown, int len) {
        if (len != BOARD_PAYLOAD_SIZE) return false;
        for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
            if (p.board[sq].kind == EMPTY || p.board[sq].team != p.turn) continue;
            int rows[64], cols[64];
            const int k = getValidMoves(p.board, sq / 8, sq % 8, rows, cols, 0);
            for (int j = 0; j < k; ++j) {
                Board after;
                std::memcpy(after, p.board, sizeof after);
                movePiece(after, sq / 8, sq % 8, rows[j], cols[j]);
                unsigned char bytes[BOARD_PAYLOAD_SIZE];
                encodeBoard(after, bytes);
                if (std::memcmp(bytes, shown, BOARD_PAYLOAD_SIZE) != 0) continue;
                std::memcpy(p.board, after, sizeof after);
                return true;
            }
        }
        return false;
    }

    // A player's turn comes due: sometimes it drops and comes back first,
    // sometimes it chats or pings, then it moves.
    void act(Player& p, Clock::time_point now) {
        if (p.failingOver && p.link.fd < 0 && !p.gone) return comeBack(p);
        if (p.gone || p.failingOver || p.turn != p.team || p.awaitingMove) return;
        if (p.willDrop && !p.dropped && now >= p.dropAt && !p.token.empty()) return dropAndResume(p);
        std::uniform_int_distribution<int> die(0, 19);
        const int roll = die(p.rng);
        if (roll == 0) {
            static const char line[] = "good luck";
            p.link.queue(CH_TEXT, line, int(sizeof line - 1));
            ++f_.chats;
        } else if (roll == 1) {
            unsigned char stamp[TIMING_PAYLOAD_SIZE];
            encodeDouble(1.0, stamp);
            p.link.queue(CH_PING, stamp, TIMING_PAYLOAD_SIZE);
            ++f_.pings;
        }
        int fromRows[256], fromCols[256], toRows[256], toCols[256], n = 0;
        for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
            if (p.board[sq].kind == EMPTY || p.board[sq].team != p.team) continue;
            int rows[64], cols[64];
            const int k = getValidMoves(p.board, sq / 8, sq % 8, rows, cols, 0);
            for (int j = 0; j < k && n < 256; ++j, ++n) {
                fromRows[n] = sq / 8;
                fromCols[n] = sq % 8;
                toRows[n] = rows[j];
                toCols[n] = cols[j];
            }
        }
        if (n == 0) return;  // the game is over; the server says so
        const int pick = std::uniform_int_distribution<int>(0, n - 1)(p.rng);
        unsigned char m[MOVE_PAYLOAD_SIZE];
        encodeMove({{fromRows[pick], fromCols[pick]}, {toRows[pick], toCols[pick]}}, m);
        p.link.queue(CH_MOVE, m, MOVE_PAYLOAD_SIZE);
        p.link.flush();
        p.awaitingMove = true;
        p.moveSent = Clock::now();
        moveSentAt_[size_t(firstPlayer_ + p.index)].store(steadySeconds(p.moveSent));
    }

    // Only on its own turn, so that the board it gets back must equal its copy.
    void dropAndResume(Player& p) {
        p.dropped = true;
        epoll_ctl(epoll_, EPOLL_CTL_DEL, p.link.fd, nullptr);
        close(p.link.fd);
        p.link.fd = -1;
        const Bytes token = p.token;
        if (!open(p)) {
            p.gone = true;
            return;
        }
        p.resuming = true;
        p.link.queue(CH_RESUME, token.data(), int(token.size()));
        p.link.flush();
        ++f_.resumes;
    }

    Options o_;
    std::vector<int> ports_;
    int firstPlayer_;  // the number of this group's first player over all groups
    int games_;
    double interval_;  // seconds between two moves of one game
    int epoll_ = -1;
    std::vector<Player> players_;
    size_t started_ = 0;
    Figures f_;
    Clock::time_point measuring_;
    double elapsed_ = 0;
    using Due = std::pair<Clock::time_point, int>;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> schedule_;
    std::vector<long> unflushed_;  // players with bytes queued
    MoveTimes& moveSentAt_;
};

// Of every process measured.
double cpuSecondsOf(const std::vector<int>& pids) {
    double sum = 0;
    for (int pid : pids) sum += ::cpuSecondsOf(pid);
    return sum;
}

// This process's user and system time so far, in seconds: the generator's own cost.
double ownCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double quantile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    return v[size_t(q * double(v.size() - 1))];
}

// Open descriptors of a process: a node's connections.
long descriptorsOf(int pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    long n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Waits for --kill-at, then kills the node that serves the most players.
void killBusiestNode(const Options& o) {
    std::this_thread::sleep_for(std::chrono::duration<double>(o.killAt));
    int victim = o.nodes.front();
    for (int pid : o.nodes)
        if (descriptorsOf(pid) > descriptorsOf(victim)) victim = pid;
    const long descriptors = descriptorsOf(victim);
    killedAt.store(steadySeconds(Clock::now()));
    kill(victim, SIGKILL);
    std::printf("           killed node %d (%ld descriptors) %.1f s into the span\n", victim, descriptors, o.killAt);
}

// webPort 0: no web site.
pid_t startServer(int port, int games, int webPort, int followers) {
    std::vector<std::string> args = {"--port", std::to_string(port), "--max-connections", std::to_string(2 * games + 100)};
    if (webPort != 0)
        args.insert(args.end(), {"--http", std::to_string(webPort), "--http-max-per-address", std::to_string(followers + 64)});
    return startChessServer(CHESS_SERVER_PATH, args);
}

// One measurement; returns the 99th percentile in seconds (or -1 when it failed).
double measure(Options o) {
    int port = o.port, pid = o.pid;
    std::vector<int> ports = o.ports, pids = o.pids;
    pid_t started = 0;
    int webPort = 0;
    if (port == 0) {
        port = freePort();
        if (o.webFollowers > 0) webPort = freePort();
        started = startServer(port, o.games, webPort, o.webFollowers);
        pid = started;
        ports = {port};
        pids = {pid};
    }
    double p99 = -1;
    {
        MoveTimes moveSentAt(size_t(2 * o.games));
        WebFollowers followers(moveSentAt);
        std::vector<std::unique_ptr<Load>> groups;
        bool connected = true;
        for (int k = 0; k < o.threads && connected; ++k) {
            const int first = o.games * k / o.threads, end = o.games * (k + 1) / o.threads;
            groups.push_back(std::make_unique<Load>(o, ports, first, end - first, moveSentAt));
            connected = groups.back()->connectAll();
        }
        if (connected) {
            std::atomic<int> seatedGroups{0};
            std::atomic<bool> go{false};
            std::vector<Figures> parts(groups.size());
            std::vector<std::thread> threads;
            for (size_t k = 0; k < groups.size(); ++k)
                threads.emplace_back([&, k] { parts[k] = groups[k]->run(seatedGroups, go); });
            while (seatedGroups.load() < int(groups.size())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (webPort != 0) followers.start(webPort, o.webFollowers, o.games);
            const double cpuBefore = cpuSecondsOf(pids), ownBefore = ownCpuSeconds();
            go = true;
            if (o.killAt >= 0) killBusiestNode(o);
            for (std::thread& t : threads) t.join();
            const double cpu = cpuSecondsOf(pids) - cpuBefore, own = ownCpuSeconds() - ownBefore;
            followers.stop();
            Figures f;
            double elapsed = 0;
            for (size_t k = 0; k < groups.size(); ++k) {
                f.add(parts[k]);
                elapsed = std::max(elapsed, groups[k]->elapsed());
            }
            std::sort(f.rtt.begin(), f.rtt.end());
            p99 = quantile(f.rtt, 0.99);
            std::printf(
                "games %5d  target %6.0f moves/s  measured %6.1f moves/s over %.1f s  round trip median %6.2f ms  "
                "p99 %6.2f ms  max %7.2f ms\n",
                o.games, o.rate, double(f.moves) / elapsed, elapsed, 1e3 * quantile(f.rtt, 0.5), 1e3 * p99,
                f.rtt.empty() ? 0.0 : 1e3 * f.rtt.back());
            std::printf("           server CPU %.2f s over the span: %.1f us per move, %.0f %% of a core; generator (%d "
                        "threads) %.2f s, %.0f %% of a core\n",
                        cpu, f.moves > 0 ? 1e6 * cpu / double(f.moves) : 0.0, 100.0 * cpu / elapsed, o.threads, own,
                        100.0 * own / elapsed);
            std::printf("           server memory %ld kB now, %ld kB peak  mismatches %ld  refused %ld  lost %ld  "
                        "resumes %ld  games ended %ld  chats %ld  pings %ld\n",
                        memoryOf(pid, "VmRSS:"), memoryOf(pid, "VmHWM:"), f.mismatches, f.refused, f.lost, f.resumes,
                        f.gamesEnded, f.chats, f.pings);
            if (o.timedGames > 0) {
                std::sort(f.rttTimed.begin(), f.rttTimed.end());
                std::sort(f.flagLate.begin(), f.flagLate.end());
                const auto within = std::count_if(f.flagLate.begin(), f.flagLate.end(), [](double s) { return s <= 0.1; });
                std::printf("           timed games %d (%s): round trip median %6.2f ms  p99 %6.2f ms  max %7.2f ms; "
                            "flags %ld (%ld drawn), %ld within 100 ms; after the due time: median %.1f ms  p99 %.1f ms  "
                            "max %.1f ms\n",
                            o.timedGames, timeControlText(o.timeControl).c_str(), 1e3 * quantile(f.rttTimed, 0.5),
                            1e3 * quantile(f.rttTimed, 0.99), f.rttTimed.empty() ? 0.0 : 1e3 * f.rttTimed.back(),
                            f.flags, f.drawnOnTime, long(within), 1e3 * quantile(f.flagLate, 0.5),
                            1e3 * quantile(f.flagLate, 0.99), f.flagLate.empty() ? 0.0 : 1e3 * f.flagLate.back());
            }
            if (webPort != 0) followers.print();
            std::sort(f.movedAfterKill.begin(), f.movedAfterKill.end());
            if (o.killAt >= 0)
                std::printf("           node killed at %.1f s: players cut off %ld, back %ld, moved again %ld, never back "
                            "%ld; boards with the move in flight %ld; from the kill to the last player back %.2f s, "
                            "to the last resumed game's next move %.2f s (median %.2f s; a game moves every %.1f s "
                            "on average)\n",
                            o.killAt, f.cutOff, f.cameBack, f.movedAgain, f.neverBack, f.inFlightFound,
                            f.lastBackAfterKill, f.lastMoveAfterKill, quantile(f.movedAfterKill, 0.5),
                            double(o.games) / o.rate);
            std::fflush(stdout);
        }
    }
    if (started) stopChessServer(started);
    return p99;
}

// "1,2,3"; an empty list for anything else.
std::vector<int> numberList(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const int n = std::atoi(item.c_str());
        if (n <= 0) return {};
        out.push_back(n);
    }
    return out;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--games" && hasValue) o.games = std::atoi(argv[++i]);
        else if (a == "--rate" && hasValue) o.rate = std::atof(argv[++i]);
        else if (a == "--seconds" && hasValue) o.seconds = std::atof(argv[++i]);
        else if (a == "--seed" && hasValue) o.seed = unsigned(std::atol(argv[++i]));
        else if (a == "--drop-share" && hasValue) o.dropShare = std::atof(argv[++i]);
        else if (a == "--port" && hasValue) o.ports = numberList(argv[++i]);
        else if (a == "--pid" && hasValue) o.pids = numberList(argv[++i]);
        else if (a == "--per-game-rate" && hasValue) o.perGameRate = std::atof(argv[++i]);
        else if (a == "--web-followers" && hasValue) o.webFollowers = std::atoi(argv[++i]);
        else if (a == "--ramp") o.ramp = true;
        else if (a == "--threads" && hasValue) o.threads = std::atoi(argv[++i]);
        else if (a == "--timed-games" && hasValue) o.timedGames = std::atoi(argv[++i]);
        else if (a == "--kill-at" && hasValue) o.killAt = std::atof(argv[++i]);
        else if (a == "--nodes" && hasValue) {
            std::istringstream list(argv[++i]);
            for (std::string pid; std::getline(list, pid, ',');) o.nodes.push_back(std::atoi(pid.c_str()));
        }
        else if (a == "--time" && hasValue) {
            std::string error;
            if (!parseTimeControl(argv[++i], o.timeControl, error) || !o.timeControl.timed()) return false;
        }
        else return false;
    }
    // As many processes as ports: each node's CPU time is counted.
    if (!o.ports.empty() && o.ports.size() != o.pids.size()) return false;
    o.port = o.ports.empty() ? 0 : o.ports[0];
    o.pid = o.pids.empty() ? 0 : o.pids[0];
    return o.games > 0 && o.rate > 0 && o.seconds > 0 && o.threads > 0 && o.threads <= o.games && (o.port == 0 || o.pid > 0) && o.webFollowers >= 0 &&
           (o.webFollowers == 0 || o.port == 0) && (o.killAt < 0 || (!o.nodes.empty() && o.port > 0 && o.killAt < o.seconds));
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s [--games N] [--rate MOVES_PER_S] [--seconds S] [--seed K] [--drop-share F]\n"
                     "          [--timed-games N] [--time M+S] [--threads N]\n"
                     "          [--port P[,P..] --pid PID[,PID..]] [--ramp [--per-game-rate R]] [--web-followers N]\n"
                     "          [--kill-at S --nodes PID,PID,...]\n",
                     argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const rlim_t descriptors = raiseDescriptorLimit();
    if (!o.ramp) return measure(o) < 0 ? 1 : 0;
    // Games double at a fixed rate per game until the 99th percentile passes
    // 50 ms or this process runs out of descriptors.
    for (int games = o.games;; games *= 2) {
        Options step = o;
        step.games = games;
        step.rate = o.perGameRate * games;
        if (rlim_t(2 * games + 64) > descriptors) {
            std::printf("stopped at %d games: not enough descriptors for them\n", games);
            return 0;
        }
        const double p99 = measure(step);
        if (p99 < 0 || p99 > 0.050) {
            std::printf("the 99th percentile passes 50 ms at %d games\n", games);
            return 0;
        }
    }
}
