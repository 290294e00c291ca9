// chess-server --cluster against a private redis-server: the node registers
// itself, keeps its games and every applied move in the cluster's store,
// leaves the registry when it stops, and does not start without its Redis.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cluster/node_registry.h"
#include "cluster/redis_link.h"
#include "tests/server/node_process.h"
#include "tests/server/public_fixture.h"
#include "tests/server/stored_game.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/services.h"

namespace {

// Runs chess-server as a cluster node on a private Redis and checks it from two sides: the frames
// its players receive, and the games and registry read back over a separate RedisLink. Players
// enter through joinAt, the openings tell which seat is white, and mv turns move text into rows
// counted from the eighth rank and columns from a, so "e2e4" becomes move(6, 4, 4, 4). The tests
// share one Redis, so the one that needs an empty store flushes it and the one that stops it
// starts it again.
Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }


// The form in which the store holds session tokens: two lowercase digits a byte, high half first,
// so 0xA7 gives "a7".
std::string hexOf(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) out += std::string{digits[b >> 4], digits[b & 15]};
    return out;
}

// Sends the join with a hello and reads nothing, so the caller decides whether to expect silence
// from a waiting player or an opening.
Peer joinAt(int port, const std::string& name) {
    Peer p(connectTo(port));
    EXPECT_TRUE(p.send(joinRequest(name, true)));
    return p;
}

// EXPECT rather than ASSERT, because a fatal assertion returns without a value and so only works
// in a void function.
RedisAddress redisAddress() {
    RedisAddress address;
    std::string error;
    EXPECT_TRUE(parseRedisUrl(sharedRedis().url(), address, error)) << error;
    return address;
}

TEST(ClusterMember, KeepsItsGamesAndMovesInRedisAndLeavesWhenStopped) {
    RedisLink link(redisAddress());
    // Nodes or games left in the shared Redis would upset the exact counts below.
    ASSERT_TRUE(link.command({"FLUSHALL"})) << link.error();
    const int port = freePort();
    Node node({"--port", std::to_string(port), "--cluster", sharedRedis().url(), "--node", "n1"});
    Game g;
    g.seat[0] = joinAt(port, "ann");
    // Silence shows that ann is waiting before ben joins, which makes ben her opponent.
    ASSERT_TRUE(g.seat[0].quiet(0.1));
    g.seat[1] = joinAt(port, "ben");
    Bytes token[2];
    // The server deals the colours: the seat whose join reply begins with "white" has the first
    // move.
    for (int i = 0; i < 2; ++i)
        if (readOpening(g.seat[i], &token[i]).rfind("white", 0) == 0) g.white = i;

    // This registry object is only used for reading, so the list is expected to hold n1 alone and
    // not "test".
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
    // The node stores right after the announcement, in order: once the
    // third move is there, so is the game's opening.
    StoredGame stored = storedGameOnce(link, [](const StoredGame& s) { return s.moves.size() >= 3; });
    ASSERT_EQ(stored.moves.size(), 3u);
    EXPECT_EQ(stored.white, g.white == 0 ? "ann" : "ben");
    EXPECT_EQ(stored.referee, "n1");
    EXPECT_EQ(stored.whiteToken, hexOf(token[g.white]));
    EXPECT_EQ(stored.blackToken, hexOf(token[1 - g.white]));
    EXPECT_EQ(uciMoveText(stored.moves[2].move), "g2g4");
    // The result stays empty while the game runs; the mate below turns it into "0-1".
    EXPECT_EQ(stored.result, "");

    const int black = 1 - g.white;
    ASSERT_TRUE(g.seat[black].send(frame(CH_MOVE, mv("d8h4"))));
    // The turn still passes to white although the mate ends the game.
    expectApplied(g, black, mv("d8h4"), WHITE, CH_CHECKMATE);
    for (Peer& p : g.seat) EXPECT_EQ(p.read().type, CH_RESULT);
    stored = storedGameOnce(link, ended);
    EXPECT_EQ(stored.moves.size(), 4u);
    EXPECT_EQ(stored.result, "0-1");
    EXPECT_TRUE(runningGames(link).empty()) << "a finished game is no longer running";

    EXPECT_EQ(node.stop(SIGTERM), 0) << node.output();
    ASSERT_TRUE(registry.liveNodes(nodes, error)) << error;
    EXPECT_TRUE(nodes.empty()) << "a node that stops leaves at once";
    EXPECT_NE(node.output().find("node n1 joined the cluster at redis at 127.0.0.1:"), std::string::npos)
        << node.output();
}

// Redis away: the node says so, refuses new games, and serves the one it has.
TEST(ClusterMember, AGameGoesOnWhileRedisIsAwayAndNoNewGameStarts) {
    const int port = freePort();
    Node node({"--port", std::to_string(port), "--cluster", sharedRedis().url(), "--node", "n2"});
    Game g;
    g.seat[0] = joinAt(port, "ann");
    ASSERT_TRUE(g.seat[0].quiet(0.1));
    g.seat[1] = joinAt(port, "ben");
    for (int i = 0; i < 2; ++i)
        if (readOpening(g.seat[i]).rfind("white", 0) == 0) g.white = i;

    // Stopped only after both openings are read, so the game is under way when the store
    // disappears.
    sharedRedis().stop();
    ASSERT_TRUE(g.seat[g.white].send(frame(CH_MOVE, mv("e2e4"))));
    expectApplied(g, g.white, mv("e2e4"), BLACK);
    EXPECT_TRUE(node.logged("cluster: lost Redis (redis at 127.0.0.1:", 3.0)) << node.output();
    EXPECT_NE(node.output().find("no new games until it is back"), std::string::npos) << node.output();
    // Joins after the loss is logged; a player arriving earlier might be left waiting instead of
    // refused.
    Peer late = joinAt(port, "cy");
    const Frame notice = late.read();
    EXPECT_EQ(notice.type, CH_TEXT);
    EXPECT_EQ(textOf(notice), "this server takes no new games for now: try again later");
    EXPECT_EQ(late.read().type, CH_QUIT);
    EXPECT_TRUE(late.closedWithin(2.0));

    std::string error;
    ASSERT_TRUE(sharedRedis().start(error)) << error;
    // New players may join only after this line is logged, or they could still be turned away.
    EXPECT_TRUE(node.logged("cluster: Redis is back: new games are taken again", 3.0)) << node.output();
    // Black answers the e2e4 played during the outage, which shows that the game kept its
    // position.
    ASSERT_TRUE(g.seat[1 - g.white].send(frame(CH_MOVE, mv("e7e5"))));
    expectApplied(g, 1 - g.white, mv("e7e5"), WHITE);
    Peer next[2] = {joinAt(port, "cy"), Peer()};
    ASSERT_TRUE(next[0].quiet(0.1));
    next[1] = joinAt(port, "di");
    for (Peer& p : next) readOpening(p);
    EXPECT_EQ(node.stop(SIGTERM), 0) << node.output();
}

TEST(ClusterMember, DoesNotStartWithoutItsRedisOrWithABadCommandLine) {
    // A port just found free, so no Redis is expected to answer there.
    const std::string nowhere = "redis://127.0.0.1:" + std::to_string(freePort());
    Node alone({"--port", std::to_string(freePort()), "--cluster", nowhere});
    EXPECT_EQ(alone.stop(), 1);
    EXPECT_NE(alone.output().find("cannot join the cluster: redis at 127.0.0.1:"), std::string::npos)
        << alone.output();

    // These exit with status 2, not the 1 of a failed connection, so the bad command line is
    // reported before the unreachable Redis matters.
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
