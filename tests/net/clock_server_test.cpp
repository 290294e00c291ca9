// Timed games through a real one-game server whose clocks read a fake time
// source: the flag with and without mating material, the increment, the
// clock frame after each move, the basic player's CH_TIME_REMAINING, and the
// lag credit's cap.
#include <gtest/gtest.h>

#include <string>

#include "tests/clock/fake_time.h"
#include "tests/net/extension_frames.h"
#include "tests/net/server_fixture.h"
#include "tests/support/board_text.h"

namespace {

constexpr uint32_t ALL_FEATURES = FEATURE_WHOLE_GAME | FEATURE_PUBLIC | FEATURE_RULES | FEATURE_CLOCK;
constexpr uint32_t NO_HELLO = 0xFFFFFFFF;

// The clock frame that opens a game: both clocks full, then the time control.
Bytes openingClockBytes(TimeControl control, int running) {
    return openingClockBytes(uint32_t(control.base), uint32_t(control.base), running, control);
}

Bytes millisBytes(uint32_t ms) { return uint32Bytes(ms); }

// A timed game between a player that asks for `features` in its hello (or
// says none) in seat 0 and a basic player in seat 1.
struct TimedGame {
    FakeTime time;
    Board start;
    RunningServer server;
    Game g;

    TimedGame(TimeControl control, uint32_t features, const char* position = nullptr,
              RuleSet rules = RuleSet::Classic)
        : server([&](ChessServer& s) {
              s.timeControl = control;
              s.timeSource = &time;
              s.rules = rules;
              if (position) {
                  boardFromText(start, position);
                  s.startPosition = start;
              }
          }) {
        const Bytes first = features != NO_HELLO ? joinAskingFor("alice", features) : frame(CH_JOIN, bytesOf("alice"));
        g.seat[0] = server.connectPeer();
        EXPECT_TRUE(g.seat[0].send(first));
        g.seat[1] = server.join("bob");
        for (int i = 0; i < 2; ++i) {
            const Frame reply = g.seat[i].read();
            EXPECT_EQ(reply.type, CH_JOIN);
            if (std::string(reply.payload.begin(), reply.payload.end()).rfind("white", 0) == 0) g.white = i;
            EXPECT_EQ(g.seat[i].read().type, CH_BOARD);
            expectFrame(g.seat[i], CH_CHANGE_TURN, {WHITE}, "white on turn");
            expectFrame(g.seat[i], CH_TIME_REMAINING, doubleBytes(control.base / 1000.0), "white's game time");
        }
        if (features != NO_HELLO) {
            expectFrame(g.seat[0], CH_HELLO, uint32Bytes(features & (FEATURE_WHOLE_GAME | FEATURE_RULES | FEATURE_CLOCK)),
                        "the features the server uses");
            if (features & FEATURE_RULES) expectFrame(g.seat[0], CH_RULES, {uint8_t(rules)}, "the game's rules");
            if (features & FEATURE_CLOCK)
                expectFrame(g.seat[0], CH_CLOCK, openingClockBytes(control, 1), "the clocks and the control after the opening");
        }
    }

    // The move's frames to both; `left` is the next side's time (CH_TIME_REMAINING)
    // and `clock` what seat 0 gets as CH_CLOCK, when it asked for the clock.
    void expectMove(int mover, const Bytes& m, Team next, Millis left, const Bytes& clock) {
        expectFrame(g.seat[mover], CH_MOVE, {1}, "move reply");
        for (int i = 0; i < 2; ++i) {
            const std::string seat = "seat " + std::to_string(i);
            expectFrame(g.seat[i], CH_BOARD_CHANGED, m, seat + " board changed");
            expectFrame(g.seat[i], CH_CHANGE_TURN, {uint8_t(next)}, seat + " turn");
            expectFrame(g.seat[i], CH_TIME_REMAINING, doubleBytes(left / 1000.0), seat + " time of the side on turn");
            if (i == 0 && !clock.empty()) expectFrame(g.seat[0], CH_CLOCK, clock, "clock after the move");
        }
    }
};

Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

// White: king and rook; black: the king alone.
const char* const ROOK_AGAINST_KING =
    "....k... ........ ........ ........ ........ ........ ........ R...K...";

TEST(ServerClock, TheFlagEndsTheGameLostOrDrawnByWhatTheOtherSideCouldMateWith) {
    struct Case {
        const char* name;
        bool whiteMovesFirst;  // then black's flag falls, else white's
        int reason;
        GameOutcome outcome;
        GameEnding ending;
        Bytes clock;  // at the end
    };
    const Case cases[] = {
        {"white's flag, black has only its king", false, CH_DRAW, OUTCOME_DRAWN, ENDING_TIME_INSUFFICIENT_MATERIAL,
         clockBytes(0, 3000, CLOCK_SIDE_NONE)},
        {"black's flag, white has a rook", true, CH_WITHDRAW, OUTCOME_WHITE_WON, ENDING_TIME,
         clockBytes(2000, 0, CLOCK_SIDE_NONE)},
    };
    for (const Case& c : cases) {
        for (RuleSet rules : {RuleSet::Classic, RuleSet::Standard}) {
            SCOPED_TRACE(std::string(c.name) + ", " + ruleSetName(rules) + " rules");
            TimedGame t({3000, 0}, ALL_FEATURES, ROOK_AGAINST_KING, rules);
            Game& g = t.g;
            if (c.whiteMovesFirst) {
                t.time.advance(1000);
                ASSERT_TRUE(g.whitePeer().send(frame(CH_MOVE, mv("e1d1"))));
                t.expectMove(g.white, mv("e1d1"), BLACK, 3000, clockBytes(2000, 3000, 0));
            }
            t.time.advance(2999);
            EXPECT_TRUE(g.seat[0].quiet(0.05)) << "a millisecond left";
            const std::string log = logOf([&] {
                t.time.advance(101);  // beyond any lag credit the loopback's own round trip may give
                for (int i = 0; i < 2; ++i) expectFrame(g.seat[i], CH_GAME_OVER, {uint8_t(c.reason)}, "game over");
                expectFrame(g.seat[0], CH_RESULT, {uint8_t(c.outcome), uint8_t(c.ending)}, "result");
                expectFrame(g.seat[0], CH_CLOCK, c.clock, "the stopped clocks");
            });
            EXPECT_TRUE(g.seat[1].quiet(0.05)) << "the basic player gets only CH_GAME_OVER";
            expectLine(log, std::string("result: ") + gameOutcomeNames[c.outcome] + " by " + gameEndingNames[c.ending],
                       c.name);
            expectPingEcho(g.seat[1]);
        }
    }
}

TEST(ServerClock, TheIncrementComesAfterEachMoveAndEveryPlayerSeesTheGameTime) {
    TimedGame t({60000, 2000}, FEATURE_CLOCK);
    Game& g = t.g;
    t.time.advance(10000);
    ASSERT_TRUE(g.whitePeer().send(frame(CH_MOVE, mv("e2e4"))));
    t.expectMove(g.white, mv("e2e4"), BLACK, 60000, clockBytes(52000, 60000, 0));
    t.time.advance(25000);
    ASSERT_TRUE(g.blackPeer().send(frame(CH_MOVE, mv("e7e5"))));
    t.expectMove(1 - g.white, mv("e7e5"), WHITE, 52000, clockBytes(52000, 37000, 1));

    t.time.advance(2000);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(g.seat[i].send(frame(CH_TIME_REMAINING)));
        expectFrame(g.seat[i], CH_TIME_REMAINING, doubleBytes(50.0), "white's game time, running");
        ASSERT_TRUE(g.seat[i].send(frame(CH_CLOCK)));
        expectFrame(g.seat[i], CH_CLOCK, clockBytes(50000, 37000, 1), "asked for, so answered");
    }
}

TEST(ServerClock, TheLagCreditIsCappedAndItsReserveGrowsSlowly) {
    TimedGame t({60000, 0}, FEATURE_CLOCK);
    Game& g = t.g;
    ASSERT_TRUE(g.whitePeer().send(frame(CH_CLOCK, millisBytes(5000))));  // a claimed round trip of 5 s
    struct Step {
        const char* white;
        const char* black;
        Millis whiteLeft;  // after white's move, which took 3 s
    };
    const Step steps[] = {
        {"g1f3", "g8f6", 58000},  // credited 1 s, the cap; the reserve is down to 0.1 s
        {"f3g1", "f6g8", 55100},  // credited the 0.1 s the reserve had grown
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.white);
        t.time.advance(3000);
        ASSERT_TRUE(g.whitePeer().send(frame(CH_MOVE, mv(s.white))));
        t.expectMove(g.white, mv(s.white), BLACK, 60000, clockBytes(uint32_t(s.whiteLeft), 60000, 0));
        ASSERT_TRUE(g.blackPeer().send(frame(CH_MOVE, mv(s.black))));
        t.expectMove(1 - g.white, mv(s.black), WHITE, s.whiteLeft, clockBytes(uint32_t(s.whiteLeft), 60000, 1));
    }
}

TEST(ServerClock, AnUntimedGameAnswersAClockRequestWithNoClockRunning) {
    RunningServer s;
    Game g = s.startGame();
    ASSERT_TRUE(g.seat[0].send(frame(CH_CLOCK)));
    expectFrame(g.seat[0], CH_CLOCK, clockBytes(0, 0, CLOCK_SIDE_NONE), "no clocks");
    EXPECT_TRUE(g.seat[1].quiet(0.05));
}

}  // namespace
