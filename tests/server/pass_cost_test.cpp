// A pass of the public server's loop costs what happened in it, not the
// number of connections: with ten thousand idle connections and one game
// being played, the passes look at the game's two players and at nothing
// else, also across the deadlines (joins, stalls, players away) that once
// meant a look at every connection every tenth of a second.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "server/public_server.h"
#include "tests/net/loopback.h"
#include "tests/net/server_fixture.h"

namespace {

constexpr int IDLE_CONNECTIONS = 10000;
constexpr int DESCRIPTORS_SPARE = 64;  // for the test's own files and the players

// As many idle connections as the descriptor limit allows, up to IDLE_CONNECTIONS.
int idleCount() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1000;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    const long room = long(limit.rlim_cur) - DESCRIPTORS_SPARE;
    return int(room < IDLE_CONNECTIONS ? room : IDLE_CONNECTIONS);
}

// A player on one end of a socket pair whose other end the server adopts.
Peer seatPlayer(PublicServer& server) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    server.adopt(ends[0], "127.0.0.1", true);
    return Peer(ends[1]);
}

void passes(PublicServer& server, int count) {
    for (int k = 0; k < count; ++k) server.pass(0);
}

// "e2e4" as the wire's four bytes (rank 8 is row 0).
Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

TEST(PassCost, IdleConnectionsAreNeverVisited) {
    ServerOptions options;
    options.maxConnections = IDLE_CONNECTIONS + 100;
    PublicServer server(options, nullptr);
    // An eventfd that is never written is a descriptor the loop waits on that
    // never becomes ready: a connection that says nothing.
    const int idle = idleCount();
    ASSERT_GT(idle, 1000) << "too few descriptors to show anything";
    for (int k = 0; k < idle; ++k) {
        const int fd = eventfd(0, EFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        server.adopt(fd, "127.0.0.1", true);
    }
    Game g;
    g.seat[0] = seatPlayer(server);
    g.seat[1] = seatPlayer(server);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(g.seat[i].send(frame(CH_JOIN, bytesOf(i == 0 ? "ann" : "ben"))));
    passes(server, 3);
    for (int i = 0; i < 2; ++i) {
        const Frame reply = g.seat[i].read();
        ASSERT_EQ(reply.type, CH_JOIN);
        if (std::string(reply.payload.begin(), reply.payload.end()).rfind("white", 0) == 0) g.white = i;
        for (int type : {CH_BOARD, CH_CHANGE_TURN, CH_TIME_REMAINING}) ASSERT_EQ(g.seat[i].read().type, type);
    }

    const long before = server.visits();
    const char* moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"};
    Team side = WHITE;
    for (const char* m : moves) {
        const int mover = side == WHITE ? g.white : 1 - g.white;
        ASSERT_TRUE(g.seat[mover].send(frame(CH_MOVE, mv(m))));
        passes(server, 2);
        side = opponentOf(side);
        expectApplied(g, mover, mv(m), side);
    }
    // Long enough for what used to be a look at everyone every 100 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(350);
    while (std::chrono::steady_clock::now() < until) server.pass(10);
    const long visits = server.visits() - before;

    // Each move touches its two players and its game; nothing scales with the idle crowd.
    EXPECT_LE(visits, 6 * 4) << "visits for six moves among " << idle << " idle connections";
    EXPECT_GE(visits, 6 * 2) << "the players of the game are visited";
}

}  // namespace
