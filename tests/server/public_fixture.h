#pragma once
// A public server on a free loopback port, run on a thread of the test, and
// players that talk to it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "server/public_server.h"
#include "tests/net/loopback.h"
#include "tests/net/server_fixture.h"

class RunningPublicServer {
public:
    ServerOptions options;

    // `configure` sets options before the server starts.
    template <class Configure>
    explicit RunningPublicServer(Configure configure, GameArchive* archive = nullptr) {
        options.port = freePort();
        configure(options);
        start(archive);
    }
    RunningPublicServer() { options.port = freePort(); start(nullptr); }
    // Game clocks that read `time`.
    template <class Configure>
    RunningPublicServer(Configure configure, const TimeSource& time, GameArchive* archive = nullptr) : time_(&time) {
        options.port = freePort();
        configure(options);
        start(archive);
    }

    ~RunningPublicServer() { stop(); }

    void stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }

    Peer connectPeer() { return Peer(connectTo(options.port)); }

    // A CH_JOIN and, with `hello`, CH_HELLO in the same write.
    Peer join(const std::string& name, bool hello = true) {
        Peer p = connectPeer();
        EXPECT_TRUE(p.send(joinRequest(name, hello)));
        return p;
    }

private:
    void start(GameArchive* archive) {
        server_ = std::make_unique<PublicServer>(options, archive, *time_);
        thread_ = std::thread([this] { status_ = server_->run(stop_); });
    }

    const TimeSource* time_ = &steadyTimeSource();
    std::unique_ptr<PublicServer> server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    int status_ = -1;
};

inline std::string textOf(const Frame& f) { return std::string(f.payload.begin(), f.payload.end()); }

// A seated player's opening: the join reply (returned), board, turn, clock
// and, for one that said hello, its session token (stored in `token`).
inline std::string readOpening(const Peer& p, Bytes* token = nullptr, bool hello = true) {
    const Frame reply = p.read();
    EXPECT_EQ(reply.type, CH_JOIN);
    EXPECT_EQ(p.read().type, CH_BOARD);
    EXPECT_EQ(p.read().type, CH_CHANGE_TURN);
    EXPECT_EQ(p.read().type, CH_TIME_REMAINING);
    if (hello) {
        const Frame session = p.read();
        EXPECT_EQ(session.type, CH_SESSION);
        EXPECT_EQ(session.payload.size(), 16u);
        if (token) *token = session.payload;
    }
    return textOf(reply);
}

// Two players seated in one game and their tokens; seat[white] plays WHITE.
struct PublicGame {
    Game g;
    Bytes token[2];
    std::string reply[2];
};

inline PublicGame startPublicGame(RunningPublicServer& s, const std::string& first, const std::string& second,
                                  bool hello = true) {
    PublicGame pg;
    pg.g.seat[0] = s.join(first, hello);
    // The second join comes after the first has been read, so the order of arrival is sure.
    EXPECT_TRUE(pg.g.seat[0].quiet(0.05));
    pg.g.seat[1] = s.join(second, hello);
    for (int i = 0; i < 2; ++i) {
        pg.reply[i] = readOpening(pg.g.seat[i], &pg.token[i], hello);
        if (pg.reply[i].rfind("white", 0) == 0) pg.g.white = i;
    }
    return pg;
}
