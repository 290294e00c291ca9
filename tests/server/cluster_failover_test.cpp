// Nodes behind HAProxy sharing a private Redis: a node killed with SIGKILL
// takes none of its games with it. Its players come back through the
// balancer with their tokens and finish their game on another node, from
// the same position and clocks, and again when that node dies in turn;
// a game whose players never come back ends abandoned on a live node.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cluster/redis_link.h"
#include "tests/server/node_process.h"
#include "tests/server/public_fixture.h"
#include "tests/server/stored_game.h"
#include "tests/support/services.h"

namespace {

Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

using Seconds = std::chrono::duration<double>;

RedisLink redisLink() {
    RedisAddress address;
    std::string error;
    EXPECT_TRUE(parseRedisUrl(sharedRedis().url(), address, error)) << error;
    return RedisLink(address);
}

std::vector<std::string> nodeArgs(int port, const std::string& name, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--port", std::to_string(port), "--cluster", sharedRedis().url(), "--node", name,
                                     "--time", "1+0"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Waits until the balancer reaches the node on `port` (as all test clients
// come from one address, HAProxy sends them to the nodes that are up).
bool listening(int port) {
    const int fd = connectTo(port, 5.0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The player back through the balancer with its token, once a live node
// takes it; `opening` gets the frames of its seat as they come (join reply first).
Peer resumeThrough(int port, const Bytes& token, std::vector<Frame>& opening) {
    const auto end = std::chrono::steady_clock::now() + Seconds(12.0);
    while (std::chrono::steady_clock::now() < end) {
        Peer p(connectTo(port, 1.0));
        if (p.connected() && p.send(frame(CH_RESUME, token))) {
            Frame first = p.read(6.0);
            if (first.type == CH_JOIN) {
                opening = {first};
                for (int type : {CH_BOARD, CH_CHANGE_TURN, CH_TIME_REMAINING, CH_SESSION}) {
                    opening.push_back(p.read());
                    EXPECT_EQ(opening.back().type, type);
                }
                return p;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ADD_FAILURE() << "no node took the player back";
    return Peer();
}

// The board as a spectator of node `port` sees it now.
Bytes boardAt(int port) {
    Peer watcher(connectTo(port));
    EXPECT_TRUE(watcher.send(frame(CH_WATCH)));
    EXPECT_EQ(watcher.read().type, CH_JOIN);
    const Frame board = watcher.read();
    EXPECT_EQ(board.type, CH_BOARD);
    return board.payload;
}

struct Players {
    Game g;
    Bytes token[2];
    std::chrono::steady_clock::time_point lastMove;

    // A move by the side whose seat is `seat`, applied.
    void play(int seat, const char* m, Team next, int reason = -1) {
        ASSERT_TRUE(g.seat[seat].send(frame(CH_MOVE, mv(m))));
        expectFrame(g.seat[seat], CH_MOVE, {1}, std::string("reply to ") + m);
        for (Peer& p : g.seat) {
            expectFrame(p, CH_BOARD_CHANGED, mv(m), m);
            expectFrame(p, CH_CHANGE_TURN, {uint8_t(next)}, m);
            EXPECT_EQ(p.read().type, CH_TIME_REMAINING);
            if (reason >= 0) expectFrame(p, CH_GAME_OVER, {uint8_t(reason)}, m);
        }
        lastMove = std::chrono::steady_clock::now();
    }

    // Both back through the balancer on a live node: the board they are
    // shown is `board`, and the side to move (black) has had its minute
    // less the time since the last move, the time away included.
    void comeBack(int balancer, const Bytes& board) { comeBack(balancer, balancer, board); }
    // ... seat 0 through `port0`, seat 1 through `port1`.
    void comeBack(int port0, int port1, const Bytes& board) {
        for (int i = 0; i < 2; ++i) {
            std::vector<Frame> opening;
            g.seat[i] = resumeThrough(i == 0 ? port0 : port1, token[i], opening);
            ASSERT_EQ(opening.size(), 5u);
            EXPECT_EQ(textOf(opening[0]).rfind(i == g.white ? "white" : "black", 0), 0u) << textOf(opening[0]);
            EXPECT_EQ(opening[1].payload, board) << "the position goes on";
            EXPECT_EQ(opening[2].payload, Bytes{uint8_t(BLACK)}) << "black is on turn";
            const double left = decodeDouble(opening[3].payload.data());
            const double expected = 60.0 - Seconds(std::chrono::steady_clock::now() - lastMove).count();
            EXPECT_NEAR(left, expected, 1.0) << "black's clock ran while it was away";
            EXPECT_NE(opening[4].payload, token[i]) << "a token is good for one return";
            token[i] = opening[4].payload;
            if (i == 1) {
                EXPECT_EQ(g.seat[0].read().type, CH_TEXT) << "the other is back";
            }
        }
    }
};

// Three ports behind HAProxy and node a alone up on the first: ann and ben
// meet on it through the balancer and play three moves, black to move.
class KilledNode : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.command({"FLUSHALL"})) << link.error();
        std::string error;
        ASSERT_TRUE(balancer.start({ports[0], ports[1], ports[2]}, error)) << error;
        a = std::make_unique<Node>(nodeArgs(ports[0], "a"));
        ASSERT_TRUE(listening(ports[0]));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the balancer finds the others down
        p.g.seat[0] = Peer(connectTo(balancer.port()));
        ASSERT_TRUE(p.g.seat[0].send(joinRequest("ann", true)));
        ASSERT_TRUE(p.g.seat[0].quiet(0.2));
        p.g.seat[1] = Peer(connectTo(balancer.port()));
        ASSERT_TRUE(p.g.seat[1].send(joinRequest("ben", true)));
        for (int i = 0; i < 2; ++i)
            if (readOpening(p.g.seat[i], &p.token[i]).rfind("white", 0) == 0) p.g.white = i;
        white = p.g.white;
        black = 1 - white;
        p.play(white, "f2f3", BLACK);
        p.play(black, "e7e5", WHITE);
        p.play(white, "g2g4", BLACK);
        board = boardAt(ports[0]);
    }

    RedisLink link = redisLink();
    const int ports[3] = {freePort(), freePort(), freePort()};
    HaproxyService balancer;
    std::unique_ptr<Node> a;
    Players p;
    int white = 0, black = 1;
    Bytes board;
};

TEST_F(KilledNode, AGameGoesOnThroughTheBalancerAfterItsNodeIsKilledTwice) {

    auto b = std::make_unique<Node>(nodeArgs(ports[1], "b"));
    ASSERT_TRUE(listening(ports[1]));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the balancer finds b up
    a->stop(SIGKILL);
    p.comeBack(balancer.port(), board);
    EXPECT_NE(b->output().find("taken over from node a at move 3"), std::string::npos) << b->output();

    // The tokens renewed on b are in the store: the game survives b as well.
    Node c(nodeArgs(ports[2], "c"));
    ASSERT_TRUE(listening(ports[2]));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    b->stop(SIGKILL);
    p.comeBack(balancer.port(), board);
    EXPECT_NE(c.output().find("taken over from node b at move 3"), std::string::npos) << c.output();

    p.play(black, "d8h4", WHITE, CH_CHECKMATE);
    for (Peer& peer : p.g.seat) EXPECT_EQ(peer.read().type, CH_RESULT);
    const StoredGame stored = storedGameOnce(link, ended);
    EXPECT_EQ(stored.result, "0-1");
    EXPECT_EQ(stored.referee, "c");
    EXPECT_EQ(stored.moves.size(), 4u);
}

// The players come back to two different live nodes (as a balancer may
// spread them): one node takes the game over and the other relays its
// player to it, and they play on to mate.
TEST_F(KilledNode, PlayersBackOnTwoDifferentNodesMeetInTheirGame) {

    Node b(nodeArgs(ports[1], "b")), c(nodeArgs(ports[2], "c"));
    ASSERT_TRUE(listening(ports[1]) && listening(ports[2]));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the balancer finds b and c up
    a->stop(SIGKILL);
    p.comeBack(ports[1], ports[2], board);
    const bool onB = b.output().find("taken over from node a at move 3") != std::string::npos;
    const bool onC = c.output().find("taken over from node a at move 3") != std::string::npos;
    EXPECT_TRUE(onB != onC) << "one node takes the game over\n" << b.output() << c.output();

    p.play(black, "d8h4", WHITE, CH_CHECKMATE);
    for (Peer& peer : p.g.seat) EXPECT_EQ(peer.read().type, CH_RESULT);
    EXPECT_EQ(storedGameOnce(link, ended).result, "0-1");
}

// Nobody comes back: a live node takes the game once its node has been
// gone a while, and it ends abandoned when the reconnect window closes.
TEST(ClusterFailover, AGameWhosePlayersNeverComeBackEndsAbandonedOnALiveNode) {
    RedisLink link = redisLink();
    ASSERT_TRUE(link.command({"FLUSHALL"})) << link.error();
    const int ports[2] = {freePort(), freePort()};
    auto a = std::make_unique<Node>(nodeArgs(ports[0], "a"));
    const std::string db = testing::TempDir() + "failover" + std::to_string(getpid()) + ".db";
    std::remove(db.c_str());
    Node b(nodeArgs(ports[1], "b", {"--reconnect-window", "1", "--db", db}));
    Players p;
    p.g.seat[0] = Peer(connectTo(ports[0]));
    ASSERT_TRUE(p.g.seat[0].send(joinRequest("ann", true)));
    ASSERT_TRUE(p.g.seat[0].quiet(0.2));
    p.g.seat[1] = Peer(connectTo(ports[0]));
    ASSERT_TRUE(p.g.seat[1].send(joinRequest("ben", true)));
    for (int i = 0; i < 2; ++i)
        if (readOpening(p.g.seat[i], &p.token[i]).rfind("white", 0) == 0) p.g.white = i;
    p.play(p.g.white, "e2e4", BLACK);
    ASSERT_TRUE(listening(ports[1]));
    a->stop(SIGKILL);
    EXPECT_TRUE(b.logged("taken over from node a at move 1", 12.0)) << b.output();
    EXPECT_TRUE(b.logged("did not come back within 1 s: the game is abandoned", 3.0)) << b.output();
    EXPECT_EQ(storedGameOnce(link, ended).result, "1-0") << "black, on turn, left first";
    EXPECT_TRUE(runningGames(link).empty());

    // Archived by the node that ended it, with the move played on the node that died.
    EXPECT_TRUE(b.logged("recorded in the archive: 1-0, abandoned", 3.0)) << b.output();
    Node exporter({"--db", db, "--export-pgn"});
    EXPECT_EQ(exporter.stop(), 0) << exporter.output();
    EXPECT_NE(exporter.output().find("[Result \"1-0\"]"), std::string::npos) << exporter.output();
    EXPECT_NE(exporter.output().find("1. e4 "), std::string::npos) << exporter.output();
    std::remove(db.c_str());
}

}  // namespace
