// Timed games on the public server: players asking for a time control meet
// only players asking for the same, and a player away keeps losing time, so
// the flag ends the game before any reconnect window would.
#include <gtest/gtest.h>

#include <string>

#include "tests/clock/fake_time.h"
#include "tests/net/extension_frames.h"
#include "tests/server/public_fixture.h"

namespace {

constexpr uint32_t FEATURES = FEATURE_WHOLE_GAME | FEATURE_PUBLIC | FEATURE_CLOCK;

Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

// A join with a hello asking for the clock and, unless `control` is untimed,
// a request for that time control; the hello's answer is read.
Peer joinAsking(RunningPublicServer& s, const std::string& name, TimeControl control) {
    Bytes request = joinAskingFor(name, FEATURES);
    if (control.timed()) {
        Bytes payload = uint32Bytes(uint32_t(control.base));
        const Bytes increment = uint32Bytes(uint32_t(control.increment));
        payload.insert(payload.end(), increment.begin(), increment.end());
        request = joinAskingFor(name, FEATURES, {frame(CH_CLOCK, payload)});
    }
    Peer p = s.connectPeer();
    EXPECT_TRUE(p.send(request));
    expectFrame(p, CH_HELLO, uint32Bytes(FEATURES), "the features the server uses");
    return p;
}

// The opening of a timed game, or of a game resumed: join reply (returned),
// board, turn, the game time of the side on turn, the clocks, the token.
std::string readTimedOpening(const Peer& p, Team turn, Millis left, const Bytes& clock, Bytes* token) {
    const Frame reply = p.read();
    EXPECT_EQ(reply.type, CH_JOIN);
    EXPECT_EQ(p.read().type, CH_BOARD);
    expectFrame(p, CH_CHANGE_TURN, {uint8_t(turn)}, "turn");
    expectFrame(p, CH_TIME_REMAINING, doubleBytes(left / 1000.0), "game time of the side on turn");
    expectFrame(p, CH_CLOCK, clock, "clocks");
    const Frame session = p.read();
    EXPECT_EQ(session.type, CH_SESSION);
    if (token) *token = session.payload;
    return textOf(reply);
}

TEST(PublicClock, PlayersMeetOnlyPlayersAskingForTheSameTimeControl) {
    RunningPublicServer s([](ServerOptions& o) { o.timeControl = {60000, 0}; });
    const TimeControl blitz{180000, 2000}, serverDefault{};
    struct Player {
        const char* name;
        TimeControl asks;
        const char* meets;
        Millis time;
    };
    const Player players[] = {
        {"ann", blitz, "cid", 180000},
        {"ben", serverDefault, "dan", 60000},
        {"cid", blitz, "ann", 180000},
        {"dan", serverDefault, "ben", 60000},
    };
    Peer peers[4];
    for (int k = 0; k < 4; ++k) {
        peers[k] = joinAsking(s, players[k].name, players[k].asks);
        if (k < 2) {
            EXPECT_TRUE(peers[k].quiet(0.05)) << players[k].name << " waits: no one asked for the same yet";
        }
    }
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(players[k].name);
        const Millis t = players[k].time;
        const std::string reply =
            readTimedOpening(peers[k], WHITE, t,
                             openingClockBytes(uint32_t(t), uint32_t(t), RUNNING_WHITE,
                                               players[k].asks.timed() ? players[k].asks : TimeControl{60000, 0}),
                             nullptr);
        EXPECT_EQ(reply.substr(6), players[k].meets);
    }
}

TEST(PublicClock, TimeRunsWhileAPlayerIsAwayAndTheFlagComesBeforeTheWindowEnds) {
    FakeTime time;
    RunningPublicServer s([](ServerOptions& o) { o.timeControl = {3000, 0}; }, time);
    Peer seat[2] = {joinAsking(s, "ann", {}), Peer()};
    EXPECT_TRUE(seat[0].quiet(0.05));
    seat[1] = joinAsking(s, "ben", {});
    Bytes token[2];
    int white = 0;
    for (int i = 0; i < 2; ++i)
        if (readTimedOpening(seat[i], WHITE, 3000, openingClockBytes(3000, 3000, RUNNING_WHITE, {3000, 0}), &token[i]).rfind("white", 0) == 0)
            white = i;
    Peer& whitePeer = seat[white];
    const int black = 1 - white;

    time.advance(500);
    ASSERT_TRUE(whitePeer.send(frame(CH_MOVE, mv("e2e4"))));
    expectFrame(whitePeer, CH_MOVE, {1}, "move reply");
    for (int type : {CH_BOARD_CHANGED, CH_CHANGE_TURN, CH_TIME_REMAINING, CH_CLOCK}) EXPECT_EQ(whitePeer.read().type, type);

    // Black leaves while on turn; a second passes before it is back.
    seat[black].hangUp();
    EXPECT_EQ(whitePeer.read().type, CH_TEXT) << "away";
    time.advance(1000);
    seat[black] = s.connectPeer();
    ASSERT_TRUE(seat[black].send(frame(CH_RESUME, token[black])));
    readTimedOpening(seat[black], BLACK, 2000, openingClockBytes(2500, 2000, RUNNING_BLACK, {3000, 0}), nullptr);
    EXPECT_EQ(whitePeer.read().type, CH_TEXT) << "back";

    // Away again: the flag falls at the end of black's time, long before the 40 s window.
    seat[black].hangUp();
    EXPECT_EQ(whitePeer.read().type, CH_TEXT) << "away";
    time.advance(1900);
    EXPECT_TRUE(whitePeer.quiet(0.1)) << "black's time has not run out";
    time.advance(201);
    expectFrame(whitePeer, CH_GAME_OVER, {CH_WITHDRAW}, "game over");
    expectFrame(whitePeer, CH_RESULT, {OUTCOME_WHITE_WON, ENDING_TIME}, "white wins on time");
    expectFrame(whitePeer, CH_CLOCK, clockBytes(2500, 0, CLOCK_SIDE_NONE), "the stopped clocks");
}

// Spectators get the clocks only when they asked for them.
TEST(PublicClock, ASpectatorThatAsksForTheClockFollowsIt) {
    FakeTime time;
    RunningPublicServer s([](ServerOptions& o) { o.timeControl = {60000, 1000}; }, time);
    Peer seat[2] = {joinAsking(s, "ann", {}), Peer()};
    EXPECT_TRUE(seat[0].quiet(0.05));
    seat[1] = joinAsking(s, "ben", {});
    int white = 0;
    for (int i = 0; i < 2; ++i)
        if (readTimedOpening(seat[i], WHITE, 60000, openingClockBytes(60000, 60000, RUNNING_WHITE, {60000, 1000}), nullptr).rfind("white", 0) == 0)
            white = i;

    Peer plain = s.connectPeer(), timed = s.connectPeer();
    ASSERT_TRUE(plain.send(frame(CH_WATCH)));
    Bytes request = frame(CH_HELLO, uint32Bytes(FEATURE_CLOCK)), watch = frame(CH_WATCH);
    request.insert(request.end(), watch.begin(), watch.end());
    ASSERT_TRUE(timed.send(request));
    expectFrame(timed, CH_HELLO, uint32Bytes(FEATURE_CLOCK), "the feature it gets");
    for (const Peer* w : {&plain, &timed})
        for (int type : {CH_JOIN, CH_BOARD, CH_CHANGE_TURN, CH_TIME_REMAINING}) EXPECT_EQ(w->read().type, type);
    expectFrame(timed, CH_CLOCK, openingClockBytes(60000, 60000, RUNNING_WHITE, {60000, 1000}),
                "the clocks and the time control with the opening");

    time.advance(4000);
    ASSERT_TRUE(seat[white].send(frame(CH_MOVE, mv("e2e4"))));
    for (const Peer* w : {&plain, &timed}) {
        for (int type : {CH_BOARD_CHANGED, CH_CHANGE_TURN}) EXPECT_EQ(w->read().type, type);
        expectFrame(*w, CH_TIME_REMAINING, doubleBytes(60.0), "black's game time");
    }
    expectFrame(timed, CH_CLOCK, clockBytes(57000, 60000, RUNNING_BLACK), "the clocks after the move");
    EXPECT_TRUE(plain.quiet(0.1)) << "no clock frame for a spectator that did not ask";
}

}  // namespace
