// Spectators: they get the board and the frames both players get, and
// nothing they send changes the game or reaches the players.
#include <gtest/gtest.h>

#include "tests/server/public_fixture.h"

namespace {

void expectWatchOpening(const Peer& w, const std::string& players) {
    const Frame reply = w.read();
    EXPECT_EQ(reply.type, CH_JOIN);
    EXPECT_EQ(textOf(reply), "white " + players);
    EXPECT_EQ(w.read().type, CH_BOARD);
    EXPECT_EQ(w.read().type, CH_CHANGE_TURN);
    EXPECT_EQ(w.read().type, CH_TIME_REMAINING);
}

TEST(PublicWatch, ASpectatorFollowsAGameAndCannotChangeIt) {
    RunningPublicServer s;
    PublicGame one = startPublicGame(s, "ann", "ben");
    PublicGame two = startPublicGame(s, "cat", "dan");
    const std::string oneWhite = one.g.white == 0 ? "ann against ben" : "ben against ann";

    // By number, and with an empty payload the most recent game.
    Peer byNumber = s.connectPeer();
    Bytes number(4);
    encodeInt32(1, number.data());
    ASSERT_TRUE(byNumber.send(frame(CH_WATCH, number)));
    expectWatchOpening(byNumber, oneWhite);
    Peer latest = s.connectPeer();
    ASSERT_TRUE(latest.send(frame(CH_WATCH)));
    const Frame reply = latest.read();
    EXPECT_NE(textOf(reply).find(two.g.white == 0 ? "cat against dan" : "dan against cat"), std::string::npos);
    for (int type : {CH_BOARD, CH_CHANGE_TURN, CH_TIME_REMAINING}) EXPECT_EQ(latest.read().type, type);

    const Bytes e4 = move(6, 4, 4, 4);
    ASSERT_TRUE(one.g.whitePeer().send(frame(CH_MOVE, e4)));
    expectApplied(one.g, one.g.white, e4, BLACK);
    expectFrame(byNumber, CH_BOARD_CHANGED, e4, "the spectator sees the move");
    expectFrame(byNumber, CH_CHANGE_TURN, {BLACK}, "and the turn");
    EXPECT_EQ(byNumber.read().type, CH_TIME_REMAINING);

    // Its move is refused, its chat reaches no one, and black still moves.
    ASSERT_TRUE(byNumber.send(frame(CH_MOVE, move(1, 4, 3, 4))));
    expectFrame(byNumber, CH_MOVE, {0}, "a spectator's move is refused");
    ASSERT_TRUE(byNumber.send(frame(CH_TEXT, bytesOf("psst"))));
    for (Peer& p : one.g.seat) EXPECT_TRUE(p.quiet(0.2));
    const Bytes e5 = move(1, 4, 3, 4);
    ASSERT_TRUE(one.g.blackPeer().send(frame(CH_MOVE, e5)));
    expectApplied(one.g, 1 - one.g.white, e5, WHITE);
    expectFrame(byNumber, CH_BOARD_CHANGED, e5, "black's own move");
    // The other game's spectator saw none of it.
    EXPECT_TRUE(latest.quiet(0.1));

    Peer nowhere = s.connectPeer();
    encodeInt32(99, number.data());
    ASSERT_TRUE(nowhere.send(frame(CH_WATCH, number)));
    EXPECT_TRUE(nowhere.closedWithin(2.0));
}

}  // namespace
