// Probe of the public server under a crowd that never reads: seats G games
// (players with 64-byte names), then opens N connections that never join
// and never read, each sending R CH_GAMES requests at once. Meanwhile one
// seated player after another pings. Prints the server's memory before and
// after (and its peak), the longest ping round trip of a seated player while
// the crowd is served (the stall), and what a seated player gets when it
// asks for the list itself (the reply's size, and whether it keeps its game).
// Asserts nothing.
//
//   server_flood [--games G] [--crowd N] [--requests R] [--server PATH]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_process.h"
#include "tests/net/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int games = 300;
    int crowd = 1000;
    int requests = 6;
    std::string server = CHESS_SERVER_PATH;
};

// A connection with a small receive buffer that is never read.
Peer nonReader(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int size = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return Peer();
    }
    return Peer(fd);
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One ping's round trip, or 5 s when it did not come back.
double pingOnce(const Peer& p) {
    const auto sent = Clock::now();
    if (!p.send(frame(CH_PING, bytesOf("ping")))) return 5.0;
    for (;;) {
        const Frame f = p.read(5.0);
        if (f.type == CH_PING) return secondsSince(sent);
        if (f.type < 0) return 5.0;
    }
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--games" && hasValue) o.games = std::atoi(argv[++i]);
        else if (a == "--crowd" && hasValue) o.crowd = std::atoi(argv[++i]);
        else if (a == "--requests" && hasValue) o.requests = std::atoi(argv[++i]);
        else if (a == "--server" && hasValue) o.server = argv[++i];
        else return false;
    }
    return o.games > 0 && o.crowd >= 0 && o.requests >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: %s [--games G] [--crowd N] [--requests R] [--server PATH]\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();
    const int port = freePort();
    const pid_t server = startChessServer(o.server, {"--port", std::to_string(port), "--max-connections", "100000"});
    std::vector<Peer> players;
    for (int k = 0; k < 2 * o.games; ++k) {
        const std::string name = "player" + std::to_string(k);
        players.emplace_back(connectTo(port));
        players.back().send(frame(CH_JOIN, bytesOf(name + std::string(64 - name.size(), '.'))));
    }
    for (Peer& p : players)
        for (int k = 0; k < 4; ++k) p.read(5.0);  // join reply, board, turn, clock
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = memoryOf(server, "VmRSS:");

    std::atomic<bool> flooding{true};
    double worst = 0;
    std::thread pinger([&] {
        for (size_t k = 1; flooding.load(); k = (k + 1) % players.size())
            worst = std::max(worst, pingOnce(players[k == 0 ? 1 : k]));
    });
    Bytes requests;
    for (int k = 0; k < o.requests; ++k) {
        const Bytes one = frame(CH_GAMES);
        requests.insert(requests.end(), one.begin(), one.end());
    }
    std::vector<Peer> crowd;
    for (int k = 0; k < o.crowd; ++k) {
        crowd.push_back(nonReader(port));
        crowd.back().send(requests);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    flooding.store(false);
    pinger.join();
    const long after = memoryOf(server, "VmRSS:"), peak = memoryOf(server, "VmHWM:");

    // A seated player asks for the list itself.
    const Peer& asker = players[0];
    asker.send(frame(CH_GAMES));
    Frame reply;
    do reply = asker.read(5.0); while (reply.type >= 0 && reply.type != CH_GAMES);
    const bool kept = pingOnce(asker) < 5.0;

    std::printf("games %d  crowd %d x %d CH_GAMES  server memory %ld kB before, %ld kB after, %ld kB peak\n", o.games,
                o.crowd, o.requests, before, after, peak);
    std::printf("longest ping of a seated player during the crowd: %.1f ms\n", 1e3 * worst);
    std::printf("a seated player's own CH_GAMES: %s, %zu bytes; it %s its game\n",
                reply.type == CH_GAMES ? "answered" : "no reply", reply.payload.size(), kept ? "keeps" : "lost");
    crowd.clear();
    players.clear();
    stopChessServer(server);
    return 0;
}
