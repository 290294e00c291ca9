// The system calls one move costs a server on this machine, and nothing else:
// a "server" thread waits on epoll (level-triggered, as chess-server does),
// reads a 12-byte move frame with one recv of up to 64 bytes, and answers
// with one send to the mover (46 bytes: the move's answer, the move, the turn
// and the time, as chess-server sends them) and one to its opponent (37
// bytes), over loopback TCP with TCP_NODELAY. A "players" thread holds the
// other ends and moves at a set total rate, alternating the two sides of each
// pair, as bench/server_load's players do. No game, no frame parsing, no
// allocation: the server thread's CPU time per move (its user and system time
// from the kernel) is the floor under chess-server's figure, whatever the
// code around the calls does.
//
//   syscall_floor [--pairs N] [--rate MOVES_PER_S] [--seconds S]
//                 [--server-cpu K --players-cpu K]   pin the two threads
//
// Prints moves/s, the server thread's CPU per move (user and system apart),
// its system calls per move and the round trip from a move to its answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MOVE_BYTES = 12;      // a CH_MOVE frame
constexpr int TO_MOVER_BYTES = 46;  // CH_MOVE's answer, CH_BOARD_CHANGED, CH_CHANGE_TURN, CH_TIME_REMAINING
constexpr int TO_OTHER_BYTES = 37;  // the same without the answer
constexpr int READ_AHEAD = 64;

struct Options {
    int pairs = 5000;
    double rate = 2500;
    double seconds = 15;
    int serverCpu = -1, playersCpu = -1;
};

void pin(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

double userSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec);
}
double systemSeconds(const rusage& u) {
    return double(u.ru_stime.tv_sec) + 1e-6 * double(u.ru_stime.tv_usec);
}

void noDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

struct ServerFigures {
    long moves = 0, waits = 0, recvs = 0, sends = 0;
    double user = 0, system = 0;
};

// Serves `fds` (pair k is fds[2k], fds[2k+1]) until `stop`; counts from `measuring` on.
void serve(const std::vector<int>& fds, int cpu, const std::atomic<bool>& measuring, const std::atomic<bool>& stop,
           ServerFigures& out) {
    pin(cpu);
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    for (size_t k = 0; k < fds.size(); ++k) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.u64 = k;
        epoll_ctl(ep, EPOLL_CTL_ADD, fds[k], &ev);
    }
    const char toMover[TO_MOVER_BYTES] = {}, toOther[TO_OTHER_BYTES] = {};
    ServerFigures f;
    bool counting = false;
    rusage start{};
    while (!stop.load(std::memory_order_relaxed)) {
        if (!counting && measuring.load()) {
            counting = true;
            f = ServerFigures();
            getrusage(RUSAGE_THREAD, &start);
        }
        epoll_event events[256];
        const int n = epoll_wait(ep, events, 256, 50);
        ++f.waits;
        for (int e = 0; e < n; ++e) {
            const size_t k = size_t(events[e].data.u64);
            char in[READ_AHEAD];
            const ssize_t got = recv(fds[k], in, sizeof in, MSG_DONTWAIT);
            ++f.recvs;
            if (got <= 0) continue;
            for (ssize_t moves = got / MOVE_BYTES; moves > 0; --moves) {
                send(fds[k], toMover, sizeof toMover, MSG_NOSIGNAL | MSG_DONTWAIT);
                send(fds[k ^ 1], toOther, sizeof toOther, MSG_NOSIGNAL | MSG_DONTWAIT);
                f.sends += 2;
                ++f.moves;
            }
        }
    }
    rusage end{};
    getrusage(RUSAGE_THREAD, &end);
    f.user = userSeconds(end) - userSeconds(start);
    f.system = systemSeconds(end) - systemSeconds(start);
    out = f;
    close(ep);
}

struct PlayerFigures {
    long moves = 0;
    std::vector<double> rtt;
    double elapsed = 0;
};

// Moves on the players' ends at `rate` in total; one move in flight per pair.
void play(const std::vector<int>& fds, const Options& o, std::atomic<bool>& measuring, PlayerFigures& out) {
    pin(o.playersCpu);
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    for (size_t k = 0; k < fds.size(); ++k) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = k;
        epoll_ctl(ep, EPOLL_CTL_ADD, fds[k], &ev);
    }
    const size_t pairs = fds.size() / 2;
    const double interval = double(pairs) / o.rate;  // seconds between two moves of one pair
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> jitter(0.5, 1.5);
    using Due = std::pair<Clock::time_point, size_t>;  // a pair's next move
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> schedule;
    const auto later = [&](double s) {
        return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    };
    for (size_t p = 0; p < pairs; ++p) schedule.push({later(interval * jitter(rng)), p});
    std::vector<int> mover(pairs, 0);
    std::vector<Clock::time_point> sentAt(pairs);
    std::vector<int> awaited(pairs, 0);  // bytes still due to the pair's two ends
    const char move[MOVE_BYTES] = {};
    PlayerFigures f;
    const Clock::time_point warm = later(1.0);
    Clock::time_point begin{};
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
    while (!measuring.load() || elapsed() < o.seconds) {
        if (!measuring.load() && Clock::now() >= warm) {
            begin = Clock::now();
            measuring = true;
            f = PlayerFigures();
        }
        epoll_event events[512];
        const int n = epoll_wait(ep, events, 512, 1);
        for (int e = 0; e < n; ++e) {
            const size_t k = size_t(events[e].data.u64);
            char in[4096];
            const ssize_t got = recv(fds[k], in, sizeof in, MSG_DONTWAIT);
            if (got <= 0) continue;
            const size_t p = k / 2;
            awaited[p] -= int(got);
            if (awaited[p] <= 0) {
                f.rtt.push_back(std::chrono::duration<double>(Clock::now() - sentAt[p]).count());
                ++f.moves;
                mover[p] ^= 1;
                schedule.push({later(interval * jitter(rng)), p});
            }
        }
        const Clock::time_point now = Clock::now();
        while (!schedule.empty() && schedule.top().first <= now) {
            const size_t p = schedule.top().second;
            schedule.pop();
            awaited[p] = TO_MOVER_BYTES + TO_OTHER_BYTES;
            sentAt[p] = Clock::now();
            send(fds[2 * p + size_t(mover[p])], move, sizeof move, MSG_NOSIGNAL);
        }
    }
    f.elapsed = elapsed();
    out = std::move(f);
    close(ep);
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--pairs" && hasValue) o.pairs = std::atoi(argv[++i]);
        else if (a == "--rate" && hasValue) o.rate = std::atof(argv[++i]);
        else if (a == "--seconds" && hasValue) o.seconds = std::atof(argv[++i]);
        else if (a == "--server-cpu" && hasValue) o.serverCpu = std::atoi(argv[++i]);
        else if (a == "--players-cpu" && hasValue) o.playersCpu = std::atoi(argv[++i]);
        else return false;
    }
    return o.pairs > 0 && o.rate > 0 && o.seconds > 0;
}

double quantile(const std::vector<double>& v, double q) { return v.empty() ? 0 : v[size_t(q * double(v.size() - 1))]; }

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s [--pairs N] [--rate MOVES_PER_S] [--seconds S] [--server-cpu K --players-cpu K]\n",
                     argv[0]);
        return 2;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (rlim_t(4 * o.pairs + 64) > limit.rlim_cur) {
        std::fprintf(stderr, "%d pairs need %d descriptors; the limit is %lu\n", o.pairs, 4 * o.pairs + 64,
                     static_cast<unsigned long>(limit.rlim_cur));
        return 1;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1024) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("listen");
        return 1;
    }
    std::vector<int> serverEnds, playerEnds;
    for (int k = 0; k < 2 * o.pairs; ++k) {
        const int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (c < 0 || connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            std::perror("connect");
            return 1;
        }
        const int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0) {
            std::perror("accept");
            return 1;
        }
        noDelay(c);
        noDelay(s);
        playerEnds.push_back(c);
        serverEnds.push_back(s);
    }
    std::atomic<bool> measuring{false}, stop{false};
    ServerFigures sf;
    PlayerFigures pf;
    std::thread server(serve, std::cref(serverEnds), o.serverCpu, std::cref(measuring), std::cref(stop), std::ref(sf));
    std::thread players(play, std::cref(playerEnds), std::cref(o), std::ref(measuring), std::ref(pf));
    players.join();
    stop = true;
    server.join();
    std::sort(pf.rtt.begin(), pf.rtt.end());
    const double moves = double(std::max(sf.moves, 1L));
    std::printf("pairs %d  target %.0f moves/s  measured %.1f moves/s over %.1f s  round trip median %.2f ms  p99 %.2f "
                "ms  max %.2f ms\n",
                o.pairs, o.rate, double(pf.moves) / pf.elapsed, pf.elapsed, 1e3 * quantile(pf.rtt, 0.5),
                1e3 * quantile(pf.rtt, 0.99), pf.rtt.empty() ? 0.0 : 1e3 * pf.rtt.back());
    std::printf("  server thread CPU %.1f us per move (user %.1f, system %.1f); per move: %.2f epoll_wait, %.2f "
                "recv, %.2f send\n",
                1e6 * (sf.user + sf.system) / moves, 1e6 * sf.user / moves, 1e6 * sf.system / moves,
                double(sf.waits) / moves, double(sf.recvs) / moves, double(sf.sends) / moves);
    for (int fd : serverEnds) close(fd);
    for (int fd : playerEnds) close(fd);
    close(listener);
    return 0;
}
