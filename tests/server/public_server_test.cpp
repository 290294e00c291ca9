// The public server's pairing and its games side by side: players paired in
// order of arrival, games that run at once without mixing, a game that ends
// while another goes on, and the ways back into play after a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/server/public_fixture.h"

namespace {

// "e2e4" as the wire's four bytes (rank 8 is row 0).
Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

int seatOf(const Game& g, Team team) { return team == WHITE ? g.white : 1 - g.white; }

void play(Game& g, Team side, const char* m, int reason = -1) {
    ASSERT_TRUE(g.seat[seatOf(g, side)].send(frame(CH_MOVE, mv(m))));
    expectApplied(g, seatOf(g, side), mv(m), opponentOf(side), reason);
}

// The list of running games, one "number, white, black, moves" line each:
// the latest page, or the page from game `from` on.
std::string gamesList(const Peer& p, int from = 0) {
    Bytes number(4);
    encodeInt32(from, number.data());
    EXPECT_TRUE(p.send(from > 0 ? frame(CH_GAMES, number) : frame(CH_GAMES)));
    const Frame f = p.read();
    EXPECT_EQ(f.type, CH_GAMES);
    return textOf(f);
}

TEST(PublicServer, PairsWaitingPlayersInOrderOfArrival) {
    RunningPublicServer s;
    const char* names[] = {"ann", "ben", "cat", "dan", "eve"};
    std::vector<Peer> players;
    for (const char* name : names) {
        players.push_back(s.join(name, false));
        ASSERT_TRUE(players.back().quiet(0.05) || std::string(name) == "ben" || std::string(name) == "dan");
    }
    // Each join reply names the partner of the pair: first with second, third with fourth.
    const char* opponent[] = {"ben", "ann", "dan", "cat"};
    for (int i = 0; i < 4; ++i) {
        const std::string reply = readOpening(players[size_t(i)], nullptr, false);
        EXPECT_EQ(reply.substr(reply.find(' ') + 1), opponent[i]) << names[i];
    }
    EXPECT_TRUE(players[4].quiet(0.3)) << "the fifth waits for a partner";
    // A player that speaks only the basic messages never sees a token.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(players[size_t(i)].quiet(0.05)) << names[i];

    Peer asker = s.connectPeer();
    const std::string list = gamesList(asker);
    EXPECT_NE(list.find("1\t"), std::string::npos) << list;
    EXPECT_NE(list.find("2\t"), std::string::npos) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2) << list;

    // When the sixth comes, the fifth gets its game.
    Peer sixth = s.join("fay", false);
    EXPECT_EQ(readOpening(players[4], nullptr, false).substr(6), "fay");
    EXPECT_EQ(readOpening(sixth, nullptr, false).substr(6), "eve");
}

// Two games, moves alternating between them: each board follows only its own game.
TEST(PublicServer, RunsTwoGamesAtOnceWithoutMixingThem) {
    RunningPublicServer s;
    PublicGame one = startPublicGame(s, "ann", "ben");
    PublicGame two = startPublicGame(s, "cat", "dan");
    const char* first[] = {"e2e4", "e7e5", "g1f3", "b8c6"};
    const char* second[] = {"d2d4", "d7d5", "c2c4", "c7c6"};
    Team side = WHITE;
    for (int k = 0; k < 4; ++k) {
        play(one.g, side, first[k]);
        play(two.g, side, second[k]);
        side = opponentOf(side);
    }
    for (Game* g : {&one.g, &two.g})
        for (Peer& p : g->seat) EXPECT_TRUE(p.quiet(0.05));
    // The move lists differ by game: a pawn of game one's e-file stands on e4.
    ASSERT_TRUE(one.g.seat[0].send(frame(CH_VALID_MOVES, {4, 4})));
    EXPECT_EQ(one.g.seat[0].read().payload.size(), 0u) << "e4 is blocked by e5 in game one";
    ASSERT_TRUE(two.g.seat[0].send(frame(CH_VALID_MOVES, {4, 3})));
    EXPECT_EQ(two.g.seat[0].read().payload.size(), 0u) << "d4 is blocked by d5 in game two";
}

// Fool's mate ends game one; game two plays on, and game one's players go
// back to play: one by a rematch with the same opponent, or by joining again.
TEST(PublicServer, AFinishedGameFreesItsSeatsWhileAnotherRuns) {
    RunningPublicServer s;
    PublicGame one = startPublicGame(s, "ann", "ben");
    PublicGame two = startPublicGame(s, "cat", "dan");
    play(one.g, WHITE, "f2f3");
    play(one.g, BLACK, "e7e5");
    play(two.g, WHITE, "e2e4");
    play(one.g, WHITE, "g2g4");
    play(one.g, BLACK, "d8h4", CH_CHECKMATE);
    for (Peer& p : one.g.seat) expectFrame(p, CH_RESULT, {OUTCOME_BLACK_WON, ENDING_CHECKMATE}, "result");
    play(two.g, BLACK, "e7e5");

    Peer asker = s.connectPeer();
    std::string list = gamesList(asker);
    EXPECT_EQ(list.rfind("2\t", 0), 0u) << "only game two runs: " << list;

    // Rematch: both ask, a new game starts with the teams swapped.
    const int oldWhite = one.g.white;
    for (Peer& p : one.g.seat) ASSERT_TRUE(p.send(frame(CH_REMATCH)));
    for (int i = 0; i < 2; ++i) {
        Frame f = one.g.seat[i].read();
        if (f.type == CH_REMATCH) f = one.g.seat[i].read();  // the other's request came first
        ASSERT_EQ(f.type, CH_JOIN);
        EXPECT_EQ(textOf(f).rfind(i == oldWhite ? "black" : "white", 0), 0u);
        for (int type : {CH_BOARD, CH_CHANGE_TURN, CH_TIME_REMAINING, CH_SESSION})
            EXPECT_EQ(one.g.seat[i].read().type, type);
    }
    one.g.white = 1 - oldWhite;
    play(one.g, WHITE, "a2a3");

    // After game two ends by resignation, its players join again and meet a newcomer.
    ASSERT_TRUE(two.g.seat[two.g.white].send(frame(CH_RESIGN)));
    for (Peer& p : two.g.seat) expectFrame(p, CH_GAME_OVER, {CH_WITHDRAW}, "game over");
    for (Peer& p : two.g.seat) expectFrame(p, CH_RESULT, {OUTCOME_BLACK_WON, ENDING_RESIGNATION}, "result");
    ASSERT_TRUE(two.g.seat[0].send(frame(CH_JOIN, bytesOf("cat"))));
    expectFrame(two.g.seat[1], CH_TEXT, bytesOf("cat has left"), "the other is told");
    Peer newcomer = s.join("gus");
    EXPECT_EQ(readOpening(two.g.seat[0]).substr(6), "gus");
    EXPECT_EQ(readOpening(newcomer).substr(6), "cat");
}

// The game numbers of a list, in its order.
std::vector<int> numbersOf(const std::string& list) {
    std::vector<int> numbers;
    for (size_t at = 0; at < list.size(); at = list.find('\n', at) + 1) numbers.push_back(std::stoi(list.substr(at)));
    return numbers;
}

// However many games run, a reply is one page, and asking never costs a
// seated player its game.
TEST(PublicServer, TheGamesListComesInPages) {
    RunningPublicServer s;
    constexpr int GAMES = 130, PAGE = 100;
    std::vector<Peer> players;
    for (int k = 0; k < 2 * GAMES; ++k) {
        std::string name = "player" + std::to_string(k);
        players.push_back(s.join(name + std::string(64 - name.size(), '.'), false));
    }
    for (Peer& p : players) readOpening(p, nullptr, false);
    const Peer& asker = players[0];
    const struct {
        int from, first, last;
    } pages[] = {{0, GAMES - PAGE + 1, GAMES}, {1, 1, PAGE}, {PAGE + 1, PAGE + 1, GAMES}, {GAMES + 1, 0, 0}};
    for (const auto& page : pages) {
        const std::vector<int> numbers = numbersOf(gamesList(asker, page.from));
        ASSERT_EQ(numbers.size(), size_t(page.last - page.first + (page.last ? 1 : 0))) << "from " << page.from;
        if (numbers.empty()) continue;
        EXPECT_EQ(numbers.front(), page.first) << "from " << page.from;
        EXPECT_EQ(numbers.back(), page.last) << "from " << page.from;
    }
    expectPingEcho(asker);
}

// Names are cleaned at join and escaped in the log and the list; chat is
// escaped in the log. No line or game can be forged.
TEST(PublicServer, ControlCharactersForgeNoLogLineAndNoListedGame) {
    const std::string fakeLine = "1999-01-01T00:00:00.000Z game 1: ben resigns";
    std::string list;
    const std::string log = logOf([&] {
        RunningPublicServer s([](ServerOptions& o) { o.verbose = true; });
        PublicGame pg = startPublicGame(s, "ann\n" + fakeLine, "ben\t9\tfake\t0\n\x1b[2J\xff");
        EXPECT_EQ(pg.reply[1].substr(6), "ann?" + fakeLine);
        EXPECT_EQ(pg.reply[0].substr(6), "ben?9?fake?0??[2J?");
        ASSERT_TRUE(pg.g.seat[0].send(frame(CH_TEXT, bytesOf("hi\n" + fakeLine))));
        expectFrame(pg.g.seat[1], CH_TEXT, bytesOf("hi\n" + fakeLine), "chat itself is relayed as sent");
        list = gamesList(pg.g.seat[0]);
    });
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\t'), 3) << list;
    size_t lines = 0;
    for (size_t at = 0; at < log.size(); at = log.find('\n', at) + 1, ++lines) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.rfind("1999", 0), 0u) << "forged line: " << line;
        // Every other line is the listener's own ("server is N") or stamped.
        EXPECT_TRUE(line.rfind("server is ", 0) == 0 || line.find("Z game 1: ") == 23 || line.find("Z server: ") == 23)
            << line;
    }
    EXPECT_GT(lines, 5u);
    EXPECT_NE(log.find("got text :hi\\n1999"), std::string::npos) << log;
}

TEST(PublicServer, QuitEndsTheGameForBoth) {
    RunningPublicServer s;
    PublicGame one = startPublicGame(s, "ann", "ben", false);
    ASSERT_TRUE(one.g.seat[0].send(frame(CH_QUIT)));
    EXPECT_EQ(one.g.seat[1].read().type, CH_QUIT);
    EXPECT_TRUE(one.g.seat[1].closedWithin(2.0));
}

}  // namespace
