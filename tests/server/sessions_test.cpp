// Players who drop and come back: within the window with their token, after
// it, and with a token that was never given.
#include <gtest/gtest.h>

#include <string>

#include "tests/server/public_fixture.h"

namespace {

Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

bool startsWith(const Frame& f, const std::string& prefix) { return textOf(f).rfind(prefix, 0) == 0; }

TEST(PublicSessions, ADroppedPlayerComesBackWithItsToken) {
    RunningPublicServer s([](ServerOptions& o) { o.reconnectWindow = 5.0; });
    PublicGame pg = startPublicGame(s, "ann", "ben");
    Game& g = pg.g;
    // White moves, then drops; black is told and may still move.
    ASSERT_TRUE(g.whitePeer().send(frame(CH_MOVE, mv("e2e4"))));
    expectApplied(g, g.white, mv("e2e4"), BLACK);
    const std::string whiteName = g.white == 0 ? "ann" : "ben";
    g.whitePeer().hangUp();
    const Frame away = g.blackPeer().read();
    EXPECT_EQ(away.type, CH_TEXT);
    EXPECT_TRUE(startsWith(away, whiteName + " is away")) << textOf(away);
    ASSERT_TRUE(g.blackPeer().send(frame(CH_MOVE, mv("e7e5"))));
    EXPECT_EQ(g.blackPeer().read().type, CH_MOVE);
    for (int type : {CH_BOARD_CHANGED, CH_CHANGE_TURN, CH_TIME_REMAINING}) EXPECT_EQ(g.blackPeer().read().type, type);

    // Back in a new connection: the opening again, with the board as it stands.
    Peer back = s.connectPeer();
    ASSERT_TRUE(back.send(frame(CH_RESUME, pg.token[g.white])));
    const Frame reply = back.read();
    EXPECT_EQ(reply.type, CH_JOIN);
    EXPECT_TRUE(startsWith(reply, "white")) << textOf(reply);
    const Frame board = back.read();
    ASSERT_EQ(board.type, CH_BOARD);
    EXPECT_EQ(board.payload[3 * (4 * 8 + 4) + 1], PAWN) << "white's pawn on e4";
    EXPECT_EQ(board.payload[3 * (3 * 8 + 4) + 1], PAWN) << "black's pawn on e5";
    expectFrame(back, CH_CHANGE_TURN, {WHITE}, "white on turn");
    EXPECT_EQ(back.read().type, CH_TIME_REMAINING);
    const Frame renewed = back.read();
    EXPECT_EQ(renewed.type, CH_SESSION);
    EXPECT_EQ(renewed.payload.size(), 16u);
    EXPECT_NE(renewed.payload, pg.token[g.white]) << "a token serves one return";
    expectFrame(g.blackPeer(), CH_TEXT, bytesOf(whiteName + " is back"), "the other is told");

    g.seat[g.white] = std::move(back);
    ASSERT_TRUE(g.whitePeer().send(frame(CH_MOVE, mv("g1f3"))));
    expectApplied(g, g.white, mv("g1f3"), BLACK);

    // The used token is dead: it neither takes the seat nor disturbs the player.
    Peer replay = s.connectPeer();
    ASSERT_TRUE(replay.send(frame(CH_RESUME, pg.token[g.white])));
    EXPECT_TRUE(replay.closedWithin(2.0));
    expectPingEcho(g.whitePeer());
}

// The window passes: the game ends abandoned with the absent side losing, and its token is dead.
TEST(PublicSessions, AfterTheWindowTheAbsentSideLoses) {
    RunningPublicServer s([](ServerOptions& o) { o.reconnectWindow = 0.3; });
    PublicGame pg = startPublicGame(s, "ann", "ben");
    Game& g = pg.g;
    g.blackPeer().hangUp();
    EXPECT_EQ(g.whitePeer().read().type, CH_TEXT);
    expectFrame(g.whitePeer(), CH_GAME_OVER, {CH_WITHDRAW}, "game over");
    expectFrame(g.whitePeer(), CH_RESULT, {OUTCOME_WHITE_WON, ENDING_ABANDONED}, "result");

    Peer late = s.connectPeer();
    ASSERT_TRUE(late.send(frame(CH_RESUME, pg.token[1 - g.white])));
    EXPECT_TRUE(late.closedWithin(2.0));
}

TEST(PublicSessions, ATokenThatWasNeverGivenIsRefused) {
    RunningPublicServer s;
    PublicGame pg = startPublicGame(s, "ann", "ben");
    Bytes wrong = pg.token[0];
    wrong[0] ^= 0xff;
    const Bytes cases[] = {wrong, Bytes(16, 0), Bytes(15, 1)};
    for (const Bytes& token : cases) {
        Peer p = s.connectPeer();
        ASSERT_TRUE(p.send(frame(CH_RESUME, token)));
        EXPECT_TRUE(p.closedWithin(2.0)) << token.size();
    }
    // The game itself goes on untouched.
    for (Peer& p : pg.g.seat) expectPingEcho(p);
}

}  // namespace
