#pragma once
// A real server on a free loopback port, and players that talk to it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <ctime>
#include <functional>
#include <string>

#include "net/chessserver.h"
#include "tests/net/loopback.h"

// Which seated players send CH_HELLO right after their join, as the game's
// own client does; the others speak only the basic messages.
enum class Speaking { NONE, SEAT0, BOTH };

inline bool speaks(Speaking speaking, int seat) {
    return speaking == Speaking::BOTH || (speaking == Speaking::SEAT0 && seat == 0);
}

// Two seated players; seat[white] plays WHITE.
struct Game {
    Peer seat[2];
    int white = 1;
    Peer& whitePeer() { return seat[white]; }
    Peer& blackPeer() { return seat[1 - white]; }
};

inline Bytes move(int fr, int fc, int tr, int tc) { return {uint8_t(fr), uint8_t(fc), uint8_t(tr), uint8_t(tc)}; }

inline void expectFrame(const Peer& p, int type, const Bytes& payload, const std::string& what) {
    const Frame f = p.read();
    EXPECT_EQ(f.type, type) << what;
    EXPECT_EQ(f.payload, payload) << what;
}

// A ping answered proves the server still serves that seat.
inline void expectPingEcho(const Peer& p) {
    const Bytes stamp = doubleBytes(12345.678);
    ASSERT_TRUE(p.send(frame(CH_PING, stamp)));
    const Frame echo = p.read();
    EXPECT_EQ(echo.type, CH_PING);
    EXPECT_EQ(echo.payload, stamp);
}

// What the server printed while `act` ran. The server prints each line
// before the reply that follows it, so a line is in once its reply was read.
template <class Act>
std::string logOf(Act act) {
    testing::internal::CaptureStdout();
    act();
    return testing::internal::GetCapturedStdout();
}

inline void expectLine(const std::string& log, const std::string& line, const std::string& what) {
    EXPECT_NE(log.find(line + "\n"), std::string::npos) << what << ": no line \"" << line << "\" in\n" << log;
}

// The mover's reply, then to each seat: the change, the turn, the clock and,
// when the game ended, the reason.
inline void expectApplied(Game& g, int mover, const Bytes& m, Team next, int reason = -1) {
    expectFrame(g.seat[mover], CH_MOVE, {1}, "move reply");
    for (int i = 0; i < 2; ++i) {
        const std::string seat = "seat " + std::to_string(i);
        expectFrame(g.seat[i], CH_BOARD_CHANGED, m, seat + " board changed");
        expectFrame(g.seat[i], CH_CHANGE_TURN, {uint8_t(next)}, seat + " change turn");
        expectFrame(g.seat[i], CH_TIME_REMAINING, doubleBytes(60.0), seat + " time remaining");
        if (reason >= 0) expectFrame(g.seat[i], CH_GAME_OVER, {uint8_t(reason)}, seat + " game over");
    }
}

// Starts on construction; stops the thread (if the game has not ended it) on destruction.
class RunningServer {
public:
    ChessServer server;

    // `configure` sets the server's options before its thread starts.
    explicit RunningServer(const std::function<void(ChessServer&)>& configure = nullptr) {
        server.port = freePort();
        if (configure) configure(server);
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

    // The join and, with `hello`, CH_HELLO in the same write.
    Peer join(const std::string& name, bool hello = false) {
        Peer p = connectPeer();
        EXPECT_TRUE(p.send(joinRequest(name, hello)));
        return p;
    }

    // Seats two players and reads their four opening frames. A player that
    // said hello then has a ping answered, so its hello has been read.
    Game startGame(const std::string& first = "alice", const std::string& second = "bob",
                   Speaking speaking = Speaking::NONE) {
        Game g;
        g.seat[0] = join(first, speaks(speaking, 0));
        g.seat[1] = join(second, speaks(speaking, 1));
        for (int i = 0; i < 2; ++i) {
            const Frame reply = g.seat[i].read();
            EXPECT_EQ(reply.type, CH_JOIN);
            if (std::string(reply.payload.begin(), reply.payload.end()).rfind("white", 0) == 0) g.white = i;
            for (int k = 0; k < 3; ++k) EXPECT_NE(g.seat[i].read().type, -1) << "opening frame " << k;
        }
        for (int i = 0; i < 2; ++i)
            if (speaks(speaking, i)) expectPingEcho(g.seat[i]);
        return g;
    }

private:
    bool started_ = false;
    bool ended_ = false;
};
