// The limits of a public server, each with its log line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/public_fixture.h"

// Whether AddressSanitizer is in the build (clang and g++ say so differently).
#if defined(__SANITIZE_ADDRESS__)
#define CHESS_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHESS_ADDRESS_SANITIZED 1
#endif
#endif

#ifdef CHESS_ADDRESS_SANITIZED
// AddressSanitizer keeps freed memory resident in its quarantine (256 MB by
// default), so the memory bound below would count every list already sent
// and freed. A small quarantine keeps what is resident close to what is in
// use; ASAN_OPTIONS still wins for a run that sets it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1"; }
#endif

namespace {

constexpr bool addressSanitized() {
#ifdef CHESS_ADDRESS_SANITIZED
    return true;
#else
    return false;
#endif
}

TEST(PublicLimits, ConnectionsPerAddressCountLoopbackOnlyWhenAsked) {
    for (const bool limitLoopback : {true, false}) {
        std::string log = logOf([&] {
            RunningPublicServer s([&](ServerOptions& o) {
                o.maxPerAddress = 2;
                o.limitLoopback = limitLoopback;
            });
            std::vector<Peer> peers;
            for (int k = 0; k < 3; ++k) peers.push_back(s.join("p" + std::to_string(k), false));
            // The first two are paired; the third is refused only under the limit.
            EXPECT_EQ(peers[2].closedWithin(0.5), limitLoopback);
        });
        EXPECT_EQ(log.find("the limit per address") != std::string::npos, limitLoopback) << log;
    }
}

TEST(PublicLimits, ConnectionsThatNeverJoinAreClosed) {
    std::string log = logOf([] {
        RunningPublicServer s([](ServerOptions& o) { o.joinTimeout = 0.3; });
        Peer idle = s.connectPeer();
        Peer waiting = s.join("ann");
        EXPECT_TRUE(idle.closedWithin(2.0));
        expectPingEcho(waiting);  // a player waiting for a partner is not idle
    });
    EXPECT_NE(log.find("has not joined within"), std::string::npos) << log;
}

TEST(PublicLimits, ChatBeyondTheLimitIsDropped) {
    std::string log = logOf([] {
        RunningPublicServer s([](ServerOptions& o) { o.chatLines = 2; });
        PublicGame pg = startPublicGame(s, "ann", "ben");
        for (const char* line : {"one", "two", "three"}) ASSERT_TRUE(pg.g.seat[0].send(frame(CH_TEXT, bytesOf(line))));
        expectFrame(pg.g.seat[1], CH_TEXT, bytesOf("one"), "first line");
        expectFrame(pg.g.seat[1], CH_TEXT, bytesOf("two"), "second line");
        EXPECT_TRUE(pg.g.seat[1].quiet(0.2)) << "the third is not relayed";
        expectFrame(pg.g.seat[0], CH_TEXT, bytesOf("chat limit: 2 lines per 10 seconds"), "the sender is told");
    });
    EXPECT_NE(log.find("game 1: ann sends more than 2 chat lines in 10 s"), std::string::npos) << log;
}

// The count belongs to the seat: dropping and resuming does not start it again.
TEST(PublicLimits, ChatLimitCarriesAcrossAResume) {
    RunningPublicServer s([](ServerOptions& o) { o.chatLines = 2; });
    PublicGame pg = startPublicGame(s, "ann", "ben");
    Peer& ben = pg.g.seat[1];
    for (const char* line : {"one", "two"}) {
        ASSERT_TRUE(pg.g.seat[0].send(frame(CH_TEXT, bytesOf(line))));
        expectFrame(ben, CH_TEXT, bytesOf(line), "within the limit");
    }
    pg.g.seat[0].hangUp();
    EXPECT_EQ(ben.read().type, CH_TEXT);  // ann is away
    Peer back = s.connectPeer();
    ASSERT_TRUE(back.send(frame(CH_RESUME, pg.token[0])));
    readOpening(back);
    expectFrame(ben, CH_TEXT, bytesOf("ann is back"), "the other is told");
    ASSERT_TRUE(back.send(frame(CH_TEXT, bytesOf("three"))));
    expectFrame(back, CH_TEXT, bytesOf("chat limit: 2 lines per 10 seconds"), "the sender is told");
    EXPECT_TRUE(ben.quiet(0.2)) << "the third line is not relayed";
}

// The resident memory of this process (server and test), from /proc.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A connection that takes in little: a small receive buffer, never read.
// Retries while the server is still starting to listen.
Peer nonReader(int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0; attempt < 300; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const int size = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return Peer(fd);
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no connection to port " << port;
    return Peer();
}

// Hundreds of connections that never join and never read ask for a long
// games list six times each: what waits for them stays small, and the
// games go on meanwhile.
TEST(PublicLimits, ConnectionsThatNeverReadCostLittleMemory) {
    RunningPublicServer s;
    constexpr int GAMES = 60, NON_READERS = 400, REQUESTS = 6;
    std::vector<Peer> players;
    for (int k = 0; k < 2 * GAMES; ++k) {
        const std::string name = "player" + std::to_string(k);
        players.push_back(s.join(name + std::string(64 - name.size(), '.'), false));
    }
    for (Peer& p : players) readOpening(p, nullptr, false);
    Bytes requests;
    for (int k = 0; k < REQUESTS; ++k) {
        const Bytes one = frame(CH_GAMES);
        requests.insert(requests.end(), one.begin(), one.end());
    }
    const long before = residentKb();
    std::vector<Peer> crowd;
    for (int k = 0; k < NON_READERS; ++k) {
        crowd.push_back(nonReader(s.options.port));
        ASSERT_TRUE(crowd.back().send(requests));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // every request answered or coalesced
    for (int k = 0; k < 10; ++k) expectPingEcho(players[k]);
    const long grown = residentKb() - before;
    // Each list is about 9 KB: six of them for each of 400 connections would be 21 MB.
    // AddressSanitizer's red zones make each allocation larger: its builds
    // get some room for that.
    EXPECT_LT(grown, (addressSanitized() ? 16 : 12) * 1024) << "kB grown";
    std::printf("resident memory grew by %ld kB\n", grown);
}

// Before a join only 16 KB may wait: a connection that sends pings and never
// reads their echoes is closed past that, with a line in the log.
TEST(PublicLimits, AConnectionPastItsQueueCapIsClosed) {
    std::string log = logOf([] {
        RunningPublicServer s;
        Peer p = nonReader(s.options.port);
        const Bytes ping = frame(CH_PING, Bytes(1000, 'p'));
        for (int k = 0; k < 400 && p.send(ping); ++k) {
        }
        EXPECT_TRUE(p.closedWithin(2.0));
    });
    EXPECT_NE(log.find("a connection from 127.0.0.1 does not read what it is sent (over 16384 bytes waiting)"),
              std::string::npos)
        << log;
}

// Seats two players who play one move (white's e2e4) and both leave; false
// when the first connection is refused.
bool desertGame(RunningPublicServer& s, int k, bool move) {
    Peer first = s.join("ann" + std::to_string(k));
    if (first.closedWithin(0.1)) return false;
    PublicGame pg;
    pg.g.seat[0] = std::move(first);
    pg.g.seat[1] = s.join("ben" + std::to_string(k));
    for (int i = 0; i < 2; ++i)
        if (readOpening(pg.g.seat[i]).rfind("white", 0) == 0) pg.g.white = i;
    if (move) {
        EXPECT_TRUE(pg.g.whitePeer().send(frame(CH_MOVE, {6, 4, 4, 4})));
        expectApplied(pg.g, pg.g.white, {6, 4, 4, 4}, BLACK);
    }
    for (Peer& p : pg.g.seat) p.hangUp();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the server sees both go
    return true;
}

// One address leaving game after game behind: a game without a move is
// aborted at once, and every seat kept for a return counts against the
// address, so the fifth game under a limit of 8 is refused.
TEST(PublicLimits, DesertedGamesCountAgainstTheirAddress) {
    std::string log = logOf([] {
        RunningPublicServer s([](ServerOptions& o) {
            o.maxPerAddress = 8;
            o.limitLoopback = true;
            o.reconnectWindow = 30;
        });
        for (int k = 0; k < 10; ++k) ASSERT_TRUE(desertGame(s, k, false)) << "no-move game " << k;
        int deserted = 0;
        while (deserted < 1000 && desertGame(s, deserted, true)) ++deserted;
        EXPECT_EQ(deserted, 4);
    });
    EXPECT_NE(log.find("game 10: both players have gone before the first move: the game is aborted"), std::string::npos)
        << log;
    EXPECT_NE(log.find("refused 127.0.0.1: the limit per address is reached (8 connections or deserted seats)"), std::string::npos)
        << log;
}

TEST(PublicLimits, DesertedGamesAreCappedInAll) {
    std::string log = logOf([] {
        RunningPublicServer s([](ServerOptions& o) {
            o.maxDesertedGames = 2;
            o.reconnectWindow = 30;
        });
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(desertGame(s, k, true));
    });
    EXPECT_EQ(log.find("game 2: 2 games already wait"), std::string::npos) << log;
    // Sides are drawn at random, so either player may be the one who left first.
    const bool annFirst = log.find("the game ends, ann2 left first") != std::string::npos;
    const bool benFirst = log.find("the game ends, ben2 left first") != std::string::npos;
    EXPECT_NE(log.find("game 3: 2 games already wait for both their players: the game ends"), std::string::npos)
        << log;
    EXPECT_TRUE(annFirst != benFirst) << log;
}

// Guessing tokens: after 10 failures in a minute an address's resumes are
// refused, even with a good token, with one line for the throttling and
// one line (then a count) for the refusals.
TEST(PublicLimits, FailedResumesAreThrottledPerAddress) {
    std::string log = logOf([] {
        RunningPublicServer s;
        PublicGame pg = startPublicGame(s, "ann", "ben");
        for (int k = 0; k < 30; ++k) {
            Bytes guess(16, uint8_t(k));
            Peer p = s.connectPeer();
            ASSERT_TRUE(p.send(frame(CH_RESUME, guess)));
            expectFrame(p, CH_TEXT, bytesOf(k < 10 ? "unknown or expired session" : "too many failed resumes from your address: try again later"), "attempt " + std::to_string(k));
            EXPECT_TRUE(p.closedWithin(1.0));
        }
        pg.g.seat[0].hangUp();
        EXPECT_EQ(pg.g.seat[1].read().type, CH_TEXT);  // ann is away
        Peer back = s.connectPeer();
        ASSERT_TRUE(back.send(frame(CH_RESUME, pg.token[0])));
        EXPECT_TRUE(back.closedWithin(1.0)) << "the address is throttled, whatever its token";
    });
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("failed to resume 10 times within 60 s"), 1u) << log;
    EXPECT_EQ(count("unknown or expired session token"), 1u) << log;
    EXPECT_EQ(count("resume refused: too many failed resumes"), 1u) << log;
}

TEST(PublicLimits, TotalConnections) {
    std::string log = logOf([] {
        RunningPublicServer s([](ServerOptions& o) { o.maxConnections = 2; });
        Peer a = s.join("ann", false), b = s.join("ben", false);
        readOpening(a, nullptr, false);
        Peer c = s.connectPeer();
        EXPECT_TRUE(c.closedWithin(1.0));
    });
    EXPECT_NE(log.find("refused 127.0.0.1: the connection limit is reached (limit 2)"), std::string::npos) << log;
}

}  // namespace
