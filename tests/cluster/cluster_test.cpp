// What the nodes share through Redis, against a private redis-server: the
// game store, the node registry, the pairing queue, the frame relay, and a
// Redis that stops and comes back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cluster/frame_relay.h"
#include "cluster/game_store.h"
#include "cluster/node_registry.h"
#include "cluster/pairing_queue.h"
#include "tests/support/services.h"

namespace {

// Uses EXPECT, as gtest's ASSERT macros return without a value and so fit only void functions.
// When the URL fails to parse, the test is marked failed but goes on with whatever address then
// holds.
RedisAddress redisAddress() {
    RedisAddress address;
    std::string error;
    EXPECT_TRUE(parseRedisUrl(sharedRedis().url(), address, error)) << error;
    return address;
}

// Each test starts from an empty Redis.
class Cluster : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The flush also resets the game
    // numbering, so the first game a test creates is number 1, which the raw keys such as
    // chess:game:1 below depend on.
    void SetUp() override {
        ASSERT_TRUE(sharedRedis().running());
        ASSERT_TRUE(link.command({"FLUSHALL"})) << link.error();
    }
    // gtest builds a new fixture for each test, so no test inherits a connection left broken by
    // another. The address is worked out while the fixture is constructed, before SetUp runs.
    RedisLink link{redisAddress()};
    std::string error;
};

// Builds a game that no store has seen: its number is filled in by create(). Black's name holds an
// apostrophe, a space, double quotes and a line end, so that a load which compares equal shows
// such bytes survive storage. The two tokens differ, so a lookup by either one is a separate
// check.
StoredGame newGame(RuleSet rules = RuleSet::Standard) {
    StoredGame g;
    g.rules = rules;
    // Both values are milliseconds: five minutes for the game and three seconds added per move.
    g.timeControl = TimeControl{5 * 60 * 1000, 3000};
    g.white = "ann";
    g.black = "o'brien \"x\"\n";
    g.whiteToken = "0123456789abcdef0123456789abcdef";
    g.blackToken = "fedcba9876543210fedcba9876543210";
    g.referee = "node-a";
    g.started = 1765000000000;
    return g;
}

// The port may be left out, giving 6379, and otherwise must be plain digits from 1 to 65535: 0,
// 65536, "+80" and "80x" fail. One slash may end the URL, but a path after it, a user and
// password, another scheme or no scheme are refused.
TEST(RedisUrl, ReadsHostAndPortAndRefusesTheRest) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"redis://127.0.0.1:6380", true, "127.0.0.1", 6380},
        {"redis://cache.local", true, "cache.local", 6379},
        {"redis://cache.local:7000/", true, "cache.local", 7000},
        {"redis://", false, "", 0},
        {"redis://host:0", false, "", 0},
        {"redis://host:65536", false, "", 0},
        {"redis://host:+80", false, "", 0},
        {"redis://host:80x", false, "", 0},
        {"redis://user:pw@host:80", false, "", 0},
        {"redis://host:80/2", false, "", 0},
        {"http://host:80", false, "", 0},
        {"127.0.0.1:6379", false, "", 0},
    };
    for (const auto& c : cases) {
        RedisAddress a;
        std::string error;
        EXPECT_EQ(parseRedisUrl(c.text, a, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a.host, c.host);
            EXPECT_EQ(a.port, c.port);
        } else {
            // A refusal has to show the accepted form, whichever part of the URL was wrong.
            EXPECT_NE(error.find("redis://HOST:PORT"), std::string::npos) << c.text;
        }
    }
}

// Follows one game through its life: created, moved in, loaded, found by token, handed to another
// referee and finished. The order matters, since the later checks look at what finish() takes
// away.
TEST_F(Cluster, AGameIsLoadedBackWholeWithPositionTokensAndClocks) {
    GameStore store(link);
    StoredGame g = newGame();
    ASSERT_TRUE(store.create(g, error)) << error;
    EXPECT_EQ(g.number, 1);
    // 1. e4 e5 2. Nf3: the clocks as the referee had them after each move.
    const StoredMove moves[] = {{{6, 4, 4, 4}, 299000, 300000, 1765000001000},
                                {{1, 4, 3, 4}, 299000, 297500, 1765000004000},
                                {{7, 6, 5, 5}, 296000, 297500, 1765000010000}};
    // ply is the number of moves already stored, so the three moves must go in as 0, 1 and 2.
    for (int ply = 0; ply < 3; ++ply) ASSERT_TRUE(store.appendMove(g.number, ply, moves[ply], error)) << error;

    StoredGame back;
    ASSERT_TRUE(store.load(g.number, back, error)) << error;
    EXPECT_EQ(back.white, g.white);
    EXPECT_EQ(back.black, g.black);
    EXPECT_EQ(back.whiteToken, g.whiteToken);
    EXPECT_EQ(back.blackToken, g.blackToken);
    EXPECT_EQ(back.referee, "node-a");
    EXPECT_EQ(back.rules, RuleSet::Standard);
    EXPECT_EQ(back.timeControl, g.timeControl);
    EXPECT_EQ(back.started, g.started);
    // Has to be an ASSERT, because the next line indexes moves[2].
    ASSERT_EQ(back.moves.size(), 3u);
    EXPECT_EQ(back.moves[2].at, 1765000010000);
    // The clocks of a loaded game are those stored with its last move, not the five minutes it
    // began with.
    EXPECT_EQ(back.whiteLeft, 296000);
    EXPECT_EQ(back.blackLeft, 297500);
    // The position is rebuilt from the moves. Squares are row then column with row 0 at Black's
    // side, so {6, 4, 4, 4} is e2 to e4 and {7, 6, 5, 5} is g1 to f3. The knight move is the one
    // half-move since a pawn moved, hence "1 2" at the end.
    EXPECT_EQ(fenOf(back.position), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");

    long long number = 0;
    ASSERT_TRUE(store.gameOfToken(g.blackToken, number, error)) << error;
    EXPECT_EQ(number, g.number);
    // An unknown token is an answer, not an error: the call succeeds and sets number to 0. number
    // still holds the game from the lookup before, so this also shows that it is overwritten.
    ASSERT_TRUE(store.gameOfToken("unknown", number, error)) << error;
    EXPECT_EQ(number, 0);
    std::vector<long long> running;
    ASSERT_TRUE(store.runningGames(running, error)) << error;
    EXPECT_EQ(running, std::vector<long long>{1});

    ASSERT_TRUE(store.setReferee(g.number, "node-b", error)) << error;
    // Finishing does not delete the game at once: it still loads with its result, but it leaves
    // the running list and its tokens no longer lead to it.
    ASSERT_TRUE(store.finish(g.number, "1-0", 60, error)) << error;
    ASSERT_TRUE(store.load(g.number, back, error)) << error;
    EXPECT_EQ(back.referee, "node-b");
    EXPECT_EQ(back.result, "1-0");
    // running still holds game 1 from the earlier call, so an empty list here means the call
    // replaces the contents and does not add to them.
    ASSERT_TRUE(store.runningGames(running, error));
    EXPECT_TRUE(running.empty());
    ASSERT_TRUE(store.gameOfToken(g.whiteToken, number, error));
    EXPECT_EQ(number, 0) << "a finished game's tokens resume nothing";
}

// The ply passed to appendMove works as a check on the caller's view of the game: it must equal
// the number of moves stored, or nothing is written. That keeps two nodes from both adding a move
// at the same place.
TEST_F(Cluster, AMoveIsAppendedOnlyOnTopOfTheMovesBeforeIt) {
    GameStore store(link);
    StoredGame g = newGame(RuleSet::Classic);
    ASSERT_TRUE(store.create(g, error)) << error;
    ASSERT_TRUE(store.appendMove(g.number, 0, {{6, 4, 4, 4}, 0, 0, 1}, error)) << error;
    // A referee that missed a move (another node took the game) is refused.
    EXPECT_FALSE(store.appendMove(g.number, 0, {{6, 3, 4, 3}, 0, 0, 2}, error));
    EXPECT_NE(error.find("another number of moves"), std::string::npos) << error;
    // With one move stored the only ply accepted is 1, so 5, which would leave a gap, is refused
    // just like the repeated 0.
    EXPECT_FALSE(store.appendMove(g.number, 5, {{1, 4, 3, 4}, 0, 0, 2}, error));
    StoredGame back;
    ASSERT_TRUE(store.load(g.number, back, error)) << error;
    EXPECT_EQ(back.moves.size(), 1u);
}

// Moves of several games in one round trip: each is appended or refused on its own.
TEST_F(Cluster, MovesAppendedTogetherAreJudgedOneByOne) {
    GameStore store(link);
    StoredGame a = newGame(RuleSet::Classic), b = newGame(RuleSet::Classic);
    ASSERT_TRUE(store.create(a, error)) << error;
    ASSERT_TRUE(store.create(b, error)) << error;
    std::vector<std::string> errors;
    // The call returns true although one move is refused, since its result covers the round trip;
    // the verdicts are in errors, at the index of their move. The last move has ply 1 and is valid
    // only because the first one, in the same batch, is applied before it.
    ASSERT_TRUE(store.appendMoves({{a.number, 0, {{6, 4, 4, 4}, 0, 0, 1}},
                                   {b.number, 1, {{6, 3, 4, 3}, 0, 0, 1}},  // b has no move 0 yet
                                   {a.number, 1, {{1, 4, 3, 4}, 0, 0, 2}}},
                                  "", errors, error))
        << error;
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "");
    EXPECT_NE(errors[1].find("another number of moves"), std::string::npos) << errors[1];
    EXPECT_EQ(errors[2], "");
    StoredGame back;
    ASSERT_TRUE(store.load(a.number, back, error)) << error;
    EXPECT_EQ(back.moves.size(), 2u);
    // The refused move left nothing behind, and its failure did not stop the move listed after it.
    ASSERT_TRUE(store.load(b.number, back, error)) << error;
    EXPECT_TRUE(back.moves.empty());
}

TEST_F(Cluster, DamagedEntriesAreRefusedWithAMessage) {
    GameStore store(link);
    StoredGame g = newGame();
    ASSERT_TRUE(store.create(g, error)) << error;
    StoredGame back;
    EXPECT_FALSE(store.load(99, back, error));
    EXPECT_NE(error.find("game 99: not in the cluster's store"), std::string::npos) << error;

    // An illegal move (a rook through its own pawn) and entries that are not moves.
    for (const char* entry : {"7 0 4 0 0 1 1 1", "6 4 4", "6 4 4 4 0 1 1 1 9", "6 4 4 9 0 1 1 1", "a b c d e f g h",
                              "6 4 4 4 0 1 1 -5", "6  4 4 4 0 1 1 1", ""}) {
        // Goes around the store and writes the list by hand. The DEL makes the entry the only one,
        // so the message must name move 1, counted from 1. An entry is eight numbers with one
        // space between them: too few, too many, a column of 9, letters, a negative time, a double
        // space and an empty string all fail.
        ASSERT_TRUE(link.command({"DEL", "chess:game:1:moves"}));
        ASSERT_TRUE(link.command({"RPUSH", "chess:game:1:moves", entry}));
        EXPECT_FALSE(store.load(g.number, back, error)) << entry;
        EXPECT_NE(error.find("game 1: stored move 1 is damaged or not legal"), std::string::npos) << error;
    }
    // The last bad move has to go first, or load could fail on it and the damaged time field would
    // not be what is tested.
    ASSERT_TRUE(link.command({"DEL", "chess:game:1:moves"}));
    ASSERT_TRUE(link.command({"HSET", "chess:game:1", "time", "forever"}));
    EXPECT_FALSE(store.load(g.number, back, error));
    EXPECT_NE(error.find("a damaged entry"), std::string::npos) << error;
}

// The last constructor argument is how long a heartbeat keeps a node listed, in milliseconds.
// node-a's 60000 outlasts the test, while node-b's 300 is over before the 450 ms sleep ends.
TEST_F(Cluster, ANodeThatStopsBeatingLeavesTheRegistry) {
    RedisLink otherLink(redisAddress());
    NodeRegistry a(link, {"node-a", "127.0.0.1:7001"}, 60000);
    NodeRegistry b(otherLink, {"node-b", "127.0.0.1:7002"}, 300);
    ASSERT_TRUE(a.heartbeat(error)) << error;
    ASSERT_TRUE(b.heartbeat(error)) << error;
    std::vector<ClusterNode> nodes;
    ASSERT_TRUE(a.liveNodes(nodes, error)) << error;
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].name, "node-b");
    EXPECT_EQ(nodes[1].address, "127.0.0.1:7002");

    // node-b dies: no more heartbeats, and its key runs out.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    ASSERT_TRUE(a.liveNodes(nodes, error)) << error;
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].name, "node-a");
    // Leaving takes effect at once; node-a would otherwise stay listed for most of its 60000 ms.
    ASSERT_TRUE(a.leave(error)) << error;
    ASSERT_TRUE(a.liveNodes(nodes, error)) << error;
    EXPECT_TRUE(nodes.empty());

    // A name is 1 to 64 characters, and 65 is one too many. Names are placed in Redis keys and in
    // relay headers, where a space separates fields and a line end closes the header, so neither
    // may occur in a name.
    for (const std::string& name : std::vector<std::string>{"node-1", "a.b_c", std::string(64, 'n')})
        EXPECT_TRUE(validNodeName(name)) << name;
    for (const std::string& name : std::vector<std::string>{"", "a b", "a:b", "a/b", "a\nb", std::string(65, 'n')})
        EXPECT_FALSE(validNodeName(name)) << name;
}

// pairOrWait either takes a waiting player out of the pool and names them in partner, or leaves
// partner empty and puts the caller in the pool to wait.
TEST_F(Cluster, PlayersArePairedWithinTheirPoolAndNoneIsTakenTwice) {
    PairingQueue queue(link);
    // The name is made of the rules, the minutes and the seconds added: 180000 and 2000 ms become
    // "3+2", and a zero time control becomes "none".
    const std::string blitz = poolName(RuleSet::Standard, TimeControl{3 * 60 * 1000, 2000});
    const std::string untimed = poolName(RuleSet::Classic, TimeControl{});
    EXPECT_EQ(blitz, "standard/3+2");
    EXPECT_EQ(untimed, "classic/none");
    std::string partner;
    ASSERT_TRUE(queue.pairOrWait(blitz, "node-a/1", partner, error)) << error;
    EXPECT_EQ(partner, "");
    ASSERT_TRUE(queue.pairOrWait(untimed, "node-b/1", partner, error)) << error;
    EXPECT_EQ(partner, "") << "another pool";
    ASSERT_TRUE(queue.pairOrWait(blitz, "node-b/2", partner, error)) << error;
    EXPECT_EQ(partner, "node-a/1");
    bool removed = false;
    // Needed for the threads below as well, which use this same pool: node-b/1 left waiting would
    // be a 301st player and upset the counts.
    ASSERT_TRUE(queue.leave(untimed, "node-b/1", removed, error)) << error;
    EXPECT_TRUE(removed);
    long long count = -1;
    ASSERT_TRUE(queue.waiting(untimed, count, error)) << error;
    EXPECT_EQ(count, 0);

    // Three nodes pair 300 players at once: every player is in exactly one pair.
    constexpr int NODES = 3, PLAYERS = 100;
    // Sized before the threads start, and each thread adds only to its own inner list, so no lock
    // is needed.
    std::vector<std::vector<std::pair<std::string, std::string>>> pairs(NODES);
    std::vector<std::thread> nodes;
    for (int n = 0; n < NODES; ++n)
        nodes.emplace_back([n, &pairs] {
            // Each thread opens its own connection, as separate nodes would, and leaves the
            // fixture's link alone.
            RedisLink own(redisAddress());
            PairingQueue q(own);
            std::string p, e;
            for (int i = 0; i < PLAYERS; ++i) {
                const std::string me = "node-" + std::to_string(n) + "/" + std::to_string(i);
                // Only the player who finds a partner records the pair; the one who waited is
                // listed as that partner. A failed call records nothing and shows up as a missing
                // player in the total.
                if (q.pairOrWait("classic/none", me, p, e) && !p.empty()) pairs[size_t(n)].emplace_back(me, p);
            }
        });
    for (std::thread& t : nodes) t.join();
    std::multiset<std::string> seen;
    for (const auto& list : pairs)
        for (const auto& pair : list) seen.insert({pair.first, pair.second});
    // 300 is even, so no one is left waiting and the 150 pairs hold 300 names. The total finds
    // lost players, and the count per name finds one who was paired twice.
    EXPECT_EQ(seen.size(), size_t(NODES * PLAYERS));
    for (const std::string& player : seen) EXPECT_EQ(seen.count(player), 1u) << player;
}

TEST_F(Cluster, FramesReachTheNodeThatRefereesTheGame) {
    RelaySubscriber referee(redisAddress(), "node-b");
    RelaySubscriber bystander(redisAddress(), "node-c");
    // Both subscribe before anything is published, since Redis does not keep published messages
    // for later listeners.
    ASSERT_TRUE(referee.subscribe(error)) << error;
    ASSERT_TRUE(bystander.subscribe(error)) << error;
    EXPECT_GE(referee.fd(), 0);
    RelayPublisher publisher(link);
    // The length has to be given: built from the pointer alone, the string would end at the first
    // zero byte and be empty.
    const std::string move("\0\0\0\x0b\0\0\0\x04\x06\x04\x04\x04", 12);  // CH_MOVE e2e4, zero bytes included
    ASSERT_TRUE(publisher.publish("node-b", {7, 1, "node-a", move, ""}, error)) << error;
    ASSERT_TRUE(publisher.publish("node-b", {7, RELAY_SPECTATOR, "node-a", "", ""}, error)) << error;
    // Redis reports how many subscribers got a message, so publishing to a node that has none can
    // be an error and not a silent loss.
    EXPECT_FALSE(publisher.publish("node-z", {7, 1, "node-a", move, ""}, error));
    EXPECT_NE(error.find("node node-z does not listen"), std::string::npos) << error;
    // A message that is not ours on the channel is skipped.
    ASSERT_TRUE(link.command({"PUBLISH", "chess:relay:node-b", "7 9 node-a\nxyz"}));

    std::vector<RelayMessage> got;
    // receive adds to got and may return before anything has come, so this waits in steps of 100
    // ms, at most about two seconds.
    for (int i = 0; i < 20 && got.size() < 2; ++i) ASSERT_TRUE(referee.receive(got, 100, error)) << error;
    // The bad message was published last, so one more wait lets it be read before malformed() is
    // checked, and would reveal a wrongly accepted third message.
    ASSERT_TRUE(referee.receive(got, 100, error)) << error;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].game, 7);
    EXPECT_EQ(got[0].seat, 1);
    EXPECT_EQ(got[0].origin, "node-a");
    EXPECT_EQ(got[0].frame, move);
    EXPECT_EQ(got[1].seat, RELAY_SPECTATOR);
    EXPECT_EQ(referee.malformed(), 1);
    std::vector<RelayMessage> none;
    ASSERT_TRUE(bystander.receive(none, 0, error)) << error;
    EXPECT_TRUE(none.empty());

    RelayMessage m;
    // The header is "game seat origin", an optional lower-case kind, then a line end, with single
    // spaces between. These break it by a missing line end, a leading zero, seat 3, an empty
    // origin, a capital, a trailing space, a second kind, a double space, a minus sign and a
    // 19-digit game number.
    for (const char* bad : {"", "7 1 node-a", "07 1 node-a\n", "7 3 node-a\n", "x 1 node-a\n", "7 1 \n", "7 1 a B\n", "7 1 a \n",
                            "7 1 a b c\n",
                            "7  1 node-a\n", "-7 1 node-a\n", "1234567890123456789 1 a\n"})
        EXPECT_FALSE(decodeRelayMessage(bad, m)) << bad;
    // The x's alone fill the limit, so the six header bytes push the message over it.
    EXPECT_FALSE(decodeRelayMessage("7 1 a\n" + std::string(MAX_RELAY_MESSAGE, 'x'), m));
    // A word after the origin says what the message asks for.
    ASSERT_TRUE(decodeRelayMessage("7 1 a close\nxy", m));
    EXPECT_EQ(m.kind, "close");
    EXPECT_EQ(m.frame, "xy");
    // Encoding gives back the exact bytes that were decoded.
    EXPECT_EQ(encodeRelayMessage(m), "7 1 a close\nxy");
}

// The store, the subscriber and the link are built before the stop and used again after the
// restart, because a node keeps such objects for as long as it runs. The restart must succeed for
// later tests too, as they share this server and SetUp insists that it runs.
TEST_F(Cluster, ARedisThatStopsGivesClearErrorsAndIsUsedAgainOnceBack) {
    GameStore store(link);
    RelaySubscriber relay(redisAddress(), "node-a");
    ASSERT_TRUE(relay.subscribe(error)) << error;
    StoredGame g = newGame();
    ASSERT_TRUE(store.create(g, error)) << error;

    RedisService& redis = sharedRedis();
    const std::string where = "redis at 127.0.0.1:" + std::to_string(redis.port());
    redis.stop();
    EXPECT_FALSE(store.appendMove(g.number, 0, {{6, 4, 4, 4}, 0, 0, 1}, error));
    // rfind from position 0 tests for a prefix: the error must begin with the server's address,
    // whatever the reason after it.
    EXPECT_EQ(error.rfind(where + ": ", 0), 0u) << error;
    std::vector<RelayMessage> got;
    EXPECT_FALSE(relay.receive(got, 200, error));
    EXPECT_EQ(error.rfind(where + ": ", 0), 0u) << error;
    NodeRegistry registry(link, {"node-a", "127.0.0.1:7001"}, 3000);
    EXPECT_FALSE(registry.heartbeat(error));
    // By now the link has lost its connection and must open a new one, which the stopped server's
    // port refuses.
    EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;

    ASSERT_TRUE(redis.start(error)) << error;
    // The same objects work again; the store kept nothing (no persistence in tests).
    EXPECT_TRUE(registry.heartbeat(error)) << error;
    // The first game went with the old server's memory, so appending needs a new one.
    StoredGame again = newGame();
    ASSERT_TRUE(store.create(again, error)) << error;
    EXPECT_TRUE(store.appendMove(again.number, 0, {{6, 4, 4, 4}, 0, 0, 1}, error)) << error;
    // A subscription belongs to its connection and ended with it. Without this call the publish
    // below would find no listener on node-a and fail.
    ASSERT_TRUE(relay.subscribe(error)) << error;
    RelayPublisher publisher(link);
    ASSERT_TRUE(publisher.publish("node-a", {again.number, 0, "node-b", "f", ""}, error)) << error;
    for (int i = 0; i < 20 && got.empty(); ++i) ASSERT_TRUE(relay.receive(got, 100, error)) << error;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].frame, "f");
}

}  // namespace
