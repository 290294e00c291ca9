// Several chess-server --cluster nodes on one private Redis, seen by their
// players as one server: a player is paired with one waiting on another
// node, the game is played to mate across the nodes (a client that knows
// only the basic messages included), a spectator follows it from a third
// node, and the list of games on any node holds the games of all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluster/redis_link.h"
#include "tests/server/node_process.h"
#include "tests/server/public_fixture.h"
#include "tests/support/services.h"

namespace {

Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

// A node of the cluster on a free port, its players' way in.
struct ClusterNode {
    int port = freePort();
    Node process;
    explicit ClusterNode(const std::string& name)
        : process({"--port", std::to_string(port), "--cluster", sharedRedis().url(), "--node", name}) {
        EXPECT_TRUE(process.logged("listening on port", 5.0)) << process.output();
    }
    Peer join(const std::string& name, bool hello = true) {
        Peer p(connectTo(port));
        EXPECT_TRUE(p.send(joinRequest(name, hello)));
        return p;
    }
    Peer connect() { return Peer(connectTo(port)); }
};

void emptyRedis() {
    RedisAddress address;
    std::string error;
    ASSERT_TRUE(parseRedisUrl(sharedRedis().url(), address, error)) << error;
    RedisLink link(address);
    ASSERT_TRUE(link.command({"FLUSHALL"})) << link.error();
}

// `first` joins at one node and waits; `second` joins at another and is paired with it.
Game pairAcross(ClusterNode& a, const std::string& first, ClusterNode& b, const std::string& second,
                bool secondSaysHello = true) {
    Game g;
    g.seat[0] = a.join(first);
    EXPECT_TRUE(g.seat[0].quiet(0.3)) << "a lone player waits";
    g.seat[1] = b.join(second, secondSaysHello);
    for (int i = 0; i < 2; ++i)
        if (readOpening(g.seat[i], nullptr, i == 0 || secondSaysHello).rfind("white", 0) == 0) g.white = i;
    return g;
}

// Plays the fool's mate: black mates on the fourth move.
void playFoolsMate(Game& g) {
    Team side = WHITE;
    for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
        const int seat = side == WHITE ? g.white : 1 - g.white;
        ASSERT_TRUE(g.seat[seat].send(frame(CH_MOVE, mv(m))));
        expectApplied(g, seat, mv(m), opponentOf(side), std::string(m) == "d8h4" ? CH_CHECKMATE : -1);
        side = opponentOf(side);
    }
}

Bytes number(int n) {
    Bytes out(4);
    encodeInt32(n, out.data());
    return out;
}

// The lines of a CH_GAMES answer asked for at `node`.
std::vector<std::string> gamesAt(ClusterNode& node) {
    Peer p = node.connect();
    EXPECT_TRUE(p.send(frame(CH_GAMES)));
    const Frame list = p.read(5.0);
    EXPECT_EQ(list.type, CH_GAMES);
    std::vector<std::string> lines;
    const std::string text = textOf(list);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST(ClusterRelay, PlayersOnTwoNodesPlayOneGameToMateAndTalk) {
    emptyRedis();
    ClusterNode a("node-a"), b("node-b");
    // ben knows only the basic messages: the relay must not show it anything else.
    Game g = pairAcross(a, "ann", b, "ben", false);
    EXPECT_TRUE(b.process.logged("ann of node node-a plays ben of this node, refereed here", 2.0))
        << b.process.output();

    ASSERT_TRUE(g.seat[0].send(frame(CH_TEXT, bytesOf("good luck"))));
    const Frame chat = g.seat[1].read();
    EXPECT_EQ(chat.type, CH_TEXT);
    EXPECT_NE(textOf(chat).find("good luck"), std::string::npos) << textOf(chat);

    playFoolsMate(g);
    EXPECT_EQ(g.seat[0].read().type, CH_RESULT) << "ann said hello: it gets the result";
    // ben only ever saw the basic messages, and its node closes it when the referee lets it go.
    ASSERT_TRUE(g.seat[1].send(frame(CH_QUIT)));
    EXPECT_TRUE(g.seat[1].closedWithin(3.0));
}

TEST(ClusterRelay, APlayerWhoDropsComesBackThroughItsOwnNodeToAGameRefereedElsewhere) {
    emptyRedis();
    ClusterNode a("node-a"), b("node-b");
    Game g;
    g.seat[0] = a.join("ann");
    ASSERT_TRUE(g.seat[0].quiet(0.3));
    g.seat[1] = b.join("ben");
    Bytes token[2];
    for (int i = 0; i < 2; ++i)
        if (readOpening(g.seat[i], &token[i]).rfind("white", 0) == 0) g.white = i;
    ASSERT_TRUE(g.whitePeer().send(frame(CH_MOVE, mv("e2e4"))));
    expectApplied(g, g.white, mv("e2e4"), BLACK);

    // ann's game is refereed at node-b; it comes back at node-a, which relays it
    // there, twice (each return gives a new token), then once at node-b itself.
    for (ClusterNode* back : {&a, &a, &b}) {
        g.seat[0].hangUp();
        const Frame away = g.seat[1].read(3.0);
        EXPECT_EQ(away.type, CH_TEXT) << "ben is told";
        g.seat[0] = back->connect();
        ASSERT_TRUE(g.seat[0].send(frame(CH_RESUME, token[0])));
        readOpening(g.seat[0], &token[0]);
        EXPECT_EQ(textOf(g.seat[1].read()), "ann is back");
    }
    ASSERT_TRUE(g.blackPeer().send(frame(CH_MOVE, mv("e7e5"))));
    expectApplied(g, 1 - g.white, mv("e7e5"), WHITE);

    // A token no node knows is refused as on one node.
    Peer stranger = a.connect();
    ASSERT_TRUE(stranger.send(frame(CH_RESUME, Bytes(16, 7))));
    const Frame refusal = stranger.read(3.0);
    EXPECT_EQ(textOf(refusal), "unknown or expired session");
    EXPECT_TRUE(stranger.closedWithin(3.0));
}

TEST(ClusterRelay, WithoutRedisNoNewGameStartsAndTheWaitingArePairedOnceItIsBack) {
    emptyRedis();
    ClusterNode a("node-a"), b("node-b");
    sharedRedis().stop();
    Peer ann = a.join("ann");
    ASSERT_TRUE(ann.quiet(0.3));
    Peer ben = b.join("ben");
    EXPECT_TRUE(ben.quiet(0.5)) << "no game without Redis";
    EXPECT_TRUE(b.process.logged("no new games until Redis is back", 2.0)) << b.process.output();
    std::string error;
    ASSERT_TRUE(sharedRedis().start(error)) << error;
    // Each node queues its waiting player again within a second or two: one pairs the other.
    EXPECT_EQ(ann.read(5.0).type, CH_JOIN);
    EXPECT_EQ(ben.read(5.0).type, CH_JOIN);
}

TEST(ClusterRelay, ASpectatorOnAThirdNodeFollowsAGameAndEveryNodeListsAllGames) {
    emptyRedis();
    ClusterNode a("node-a"), b("node-b"), c("node-c");
    Game across = pairAcross(a, "ann", b, "ben");
    Game home = pairAcross(a, "cat", a, "dan");  // both on node-a: refereed there, nothing relayed

    // Every node lists both games, the one refereed at node-b and the one at node-a.
    int annGame = 0;
    for (ClusterNode* node : {&a, &b, &c}) {
        // A node's games reach the others' lists within about a second.
        std::vector<std::string> lines = gamesAt(*node);
        for (int i = 0; i < 30 && lines.size() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            lines = gamesAt(*node);
        }
        ASSERT_EQ(lines.size(), 2u);
        for (const std::string& line : lines) {
            if (line.find("ann") != std::string::npos) annGame = std::stoi(line);
            EXPECT_TRUE(line.find("ann") != std::string::npos || line.find("cat") != std::string::npos) << line;
        }
    }
    ASSERT_GT(annGame, 0);

    Peer spectator = c.connect();
    ASSERT_TRUE(spectator.send(frame(CH_WATCH, number(annGame))));
    const Frame reply = spectator.read(3.0);
    EXPECT_EQ(reply.type, CH_JOIN);
    EXPECT_NE(textOf(reply).find("ann"), std::string::npos) << textOf(reply);
    for (int type : {CH_BOARD, CH_CHANGE_TURN, CH_TIME_REMAINING}) EXPECT_EQ(spectator.read().type, type);

    playFoolsMate(across);
    for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
        expectFrame(spectator, CH_BOARD_CHANGED, mv(m), std::string("the spectator sees ") + m);
        EXPECT_EQ(spectator.read().type, CH_CHANGE_TURN);
        EXPECT_EQ(spectator.read().type, CH_TIME_REMAINING);
    }
    EXPECT_EQ(spectator.read().type, CH_GAME_OVER);

    // A game that no node plays is refused as on one node.
    Peer nowhere = c.connect();
    ASSERT_TRUE(nowhere.send(frame(CH_WATCH, number(99))));
    EXPECT_TRUE(nowhere.closedWithin(3.0));
    // The game at home was never disturbed.
    ASSERT_TRUE(home.whitePeer().send(frame(CH_MOVE, mv("e2e4"))));
    expectApplied(home, home.white, mv("e2e4"), BLACK);
}

}  // namespace
