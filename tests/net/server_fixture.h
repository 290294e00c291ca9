#pragma once
// A real server on a free loopback port, and players that talk to it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <ctime>
#include <string>

#include "net/chessserver.h"
#include "tests/net/loopback.h"

// Two seated players; seat[white] plays WHITE.
struct Game {
    Peer seat[2];
    int white = 1;
    Peer& whitePeer() { return seat[white]; }
    Peer& blackPeer() { return seat[1 - white]; }
};

// Starts on construction; stops the thread (if the game has not ended it) on destruction.
class RunningServer {
public:
    ChessServer server;

    RunningServer() {
        server.port = freePort();
        started_ = server.start();
        EXPECT_TRUE(started_);
    }

    ~RunningServer() {
        server.stop();
        EXPECT_TRUE(endsWithin(5.0));
    }

    // True when the server thread has ended within `seconds`.
    bool endsWithin(double seconds) {
        if (!started_ || ended_) return true;
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += time_t(seconds);
        ended_ = pthread_timedjoin_np(server.thread, nullptr, &until) == 0;
        return ended_;
    }

    Peer connectPeer() { return Peer(connectTo(server.port)); }

    Peer join(const std::string& name) {
        Peer p = connectPeer();
        EXPECT_TRUE(p.send(frame(CH_JOIN, bytesOf(name))));
        return p;
    }

    // Seats two players and reads their four opening frames.
    Game startGame(const std::string& first = "alice", const std::string& second = "bob") {
        Game g;
        g.seat[0] = join(first);
        g.seat[1] = join(second);
        for (int i = 0; i < 2; ++i) {
            const Frame reply = g.seat[i].read();
            EXPECT_EQ(reply.type, CH_JOIN);
            if (std::string(reply.payload.begin(), reply.payload.end()).rfind("white", 0) == 0) g.white = i;
            for (int k = 0; k < 3; ++k) EXPECT_NE(g.seat[i].read().type, -1) << "opening frame " << k;
        }
        return g;
    }

private:
    bool started_ = false;
    bool ended_ = false;
};

// A ping answered proves the server still serves that seat.
inline void expectPingEcho(const Peer& p) {
    const Bytes stamp = doubleBytes(12345.678);
    ASSERT_TRUE(p.send(frame(CH_PING, stamp)));
    const Frame echo = p.read();
    EXPECT_EQ(echo.type, CH_PING);
    EXPECT_EQ(echo.payload, stamp);
}
