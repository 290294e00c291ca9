// chess-server --cluster against a private redis-server: the node registers
// itself, keeps its games and every applied move in the cluster's store,
// leaves the registry when it stops, and does not start without its Redis.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cluster/node_registry.h"
#include "cluster/redis_link.h"
#include "tests/server/node_process.h"
#include "tests/server/public_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/services.h"

namespace {

Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }


std::string hexOf(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) out += std::string{digits[b >> 4], digits[b & 15]};
    return out;
}

Peer joinAt(int port, const std::string& name) {
    Peer p(connectTo(port));
    EXPECT_TRUE(p.send(joinRequest(name, true)));
    return p;
}

// A field of a stored game, or a stored move (cluster/game_store.h has the
// keys; its reader is not used here, its board types clash with the server's).
std::string field(RedisLink& link, const char* name) {
    RedisReply r = link.command({"HGET", "chess:game:1", name});
    return r ? replyText(r.get()) : "";
}

std::vector<std::string> storedMoves(RedisLink& link) {
    std::vector<std::string> out;
    RedisReply r = link.command({"LRANGE", "chess:game:1:moves", "0", "-1"});
    for (size_t i = 0; r && i < r->elements; ++i) out.push_back(replyText(r->element[i]));
    return out;
}

RedisAddress redisAddress() {
    RedisAddress address;
    std::string error;
    EXPECT_TRUE(parseRedisUrl(sharedRedis().url(), address, error)) << error;
    return address;
}

TEST(ClusterMember, KeepsItsGamesAndMovesInRedisAndLeavesWhenStopped) {
    RedisLink link(redisAddress());
    ASSERT_TRUE(link.command({"FLUSHALL"})) << link.error();
    const int port = freePort();
    Node node({"--port", std::to_string(port), "--cluster", sharedRedis().url(), "--node", "n1"});
    Game g;
    g.seat[0] = joinAt(port, "ann");
    ASSERT_TRUE(g.seat[0].quiet(0.1));
    g.seat[1] = joinAt(port, "ben");
    Bytes token[2];
    for (int i = 0; i < 2; ++i)
        if (readOpening(g.seat[i], &token[i]).rfind("white", 0) == 0) g.white = i;

    NodeRegistry registry(link, {"test", "-"}, 1000);
    std::vector<ClusterNode> nodes;
    std::string error;
    ASSERT_TRUE(registry.liveNodes(nodes, error)) << error;
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].name, "n1");

    Team side = WHITE;
    for (const char* m : {"f2f3", "e7e5", "g2g4"}) {
        const int seat = side == WHITE ? g.white : 1 - g.white;
        ASSERT_TRUE(g.seat[seat].send(frame(CH_MOVE, mv(m))));
        expectApplied(g, seat, mv(m), opponentOf(side));
        side = opponentOf(side);
    }
    // The node stores on a thread of its own, right after the announcement, in order:
    // once the third move is there, so is the game's opening.
    std::vector<std::string> moves;
    for (int i = 0; i < 200 && (moves = storedMoves(link)).size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(field(link, "white"), g.white == 0 ? "ann" : "ben");
    EXPECT_EQ(field(link, "referee"), "n1");
    EXPECT_EQ(field(link, "white-token"), hexOf(token[g.white]));
    EXPECT_EQ(field(link, "black-token"), hexOf(token[1 - g.white]));
    EXPECT_EQ(moves[2].rfind("6 6 4 6 0 ", 0), 0u) << moves[2];  // g2-g4, no promotion, then the clocks
    EXPECT_EQ(field(link, "result"), "");

    const int black = 1 - g.white;
    ASSERT_TRUE(g.seat[black].send(frame(CH_MOVE, mv("d8h4"))));
    expectApplied(g, black, mv("d8h4"), WHITE, CH_CHECKMATE);
    for (Peer& p : g.seat) EXPECT_EQ(p.read().type, CH_RESULT);
    for (int i = 0; i < 200 && field(link, "result").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(storedMoves(link).size(), 4u);
    EXPECT_EQ(field(link, "result"), "0-1");
    RedisReply running = link.command({"SCARD", "chess:games"});
    ASSERT_TRUE(running);
    EXPECT_EQ(running->integer, 0) << "a finished game is no longer running";

    EXPECT_EQ(node.stop(SIGTERM), 0) << node.output();
    ASSERT_TRUE(registry.liveNodes(nodes, error)) << error;
    EXPECT_TRUE(nodes.empty()) << "a node that stops leaves at once";
    EXPECT_NE(node.output().find("node n1 joined the cluster at redis at 127.0.0.1:"), std::string::npos)
        << node.output();
}

TEST(ClusterMember, AGameGoesOnWhileRedisIsAwayAndTheNodeSaysSo) {
    const int port = freePort();
    Node node({"--port", std::to_string(port), "--cluster", sharedRedis().url(), "--node", "n2"});
    Game g;
    g.seat[0] = joinAt(port, "ann");
    ASSERT_TRUE(g.seat[0].quiet(0.1));
    g.seat[1] = joinAt(port, "ben");
    for (int i = 0; i < 2; ++i)
        if (readOpening(g.seat[i]).rfind("white", 0) == 0) g.white = i;

    sharedRedis().stop();
    ASSERT_TRUE(g.seat[g.white].send(frame(CH_MOVE, mv("e2e4"))));
    expectApplied(g, g.white, mv("e2e4"), BLACK);
    EXPECT_TRUE(logged(node, "cluster: lost Redis (redis at 127.0.0.1:", 3.0)) << node.output();
    std::string error;
    ASSERT_TRUE(sharedRedis().start(error)) << error;
    EXPECT_TRUE(logged(node, "cluster: Redis is back", 3.0)) << node.output();
    ASSERT_TRUE(g.seat[1 - g.white].send(frame(CH_MOVE, mv("e7e5"))));
    expectApplied(g, 1 - g.white, mv("e7e5"), WHITE);
    EXPECT_EQ(node.stop(SIGTERM), 0) << node.output();
}

TEST(ClusterMember, DoesNotStartWithoutItsRedisOrWithABadCommandLine) {
    const std::string nowhere = "redis://127.0.0.1:" + std::to_string(freePort());
    Node alone({"--port", std::to_string(freePort()), "--cluster", nowhere});
    EXPECT_EQ(alone.stop(), 1);
    EXPECT_NE(alone.output().find("cannot join the cluster: redis at 127.0.0.1:"), std::string::npos)
        << alone.output();

    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--node", "n1"}, "--node is for --cluster"},
        {{"--cluster", "127.0.0.1:6379"}, "--cluster needs a Redis URL"},
        {{"--cluster", nowhere, "--node", "a b"}, "--node needs a name"},
        {{"--cluster", nowhere, "--one-game"}, "--cluster is for the public server"},
    };
    for (const auto& c : cases) {
        Node bad(c.args);
        EXPECT_EQ(bad.stop(), 2);
        EXPECT_NE(bad.output().find(c.message), std::string::npos) << bad.output();
    }
}

}  // namespace
