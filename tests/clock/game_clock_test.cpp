// The clock of one game driven by a fake time source: each case is a script
// of steps, each step passing some time, doing one thing, and the state the
// clocks must then show.
#include <gtest/gtest.h>

#include <vector>

#include "clock/game_clock.h"
#include "tests/clock/fake_time.h"

namespace {

// What a step does once its time has passed. WAIT does nothing, so the step only looks at the
// clocks.
enum class Act { WAIT, WHITE_TURN, BLACK_TURN, MOVE, STOP };

// One row of a script: time passes, the act follows, and the remaining fields are compared with
// the clock afterwards. Times are in milliseconds, and white and black are what each side has
// left, not what it used.
struct Step {
    Millis pass;   // time that passes first
    Act act;
    Millis delay;  // the network delay the host measured (for MOVE and the flag)
    Millis white, black;
    ClockRunning running;
    bool flag;
    // False only for a move that comes after the flag fell; the clock then refuses it and keeps
    // running.
    bool moved = true;  // what MOVE returns
};

struct Script {
    const char* name;
    TimeControl control;
    std::vector<Step> steps;
};

// A completed move leaves the clock at N, not at the other side: nobody is charged until the next
// startTurn.
constexpr auto W = RUNNING_WHITE;
constexpr auto B = RUNNING_BLACK;
constexpr auto N = RUNNING_NONE;

// A move costs the time it took, less a credit for network delay, and then earns the increment.
// The credit is the smallest of the delay, the time taken and a reserve that starts at 1000 and
// gains 100 with each move. In the spent-reserve script the first move takes 2000 and gets 1000
// back, leaving 59000 and a reserve of 100; the second gets only 100 back, so 59000 - 1900 =
// 57100. Stopping charges the time used but adds no increment: 60000 - 4000 = 56000 despite the
// 5000.
const Script scripts[] = {
    {"the increment comes after each completed move, only the running side's time goes",
     {60000, 2000},
     {{0, Act::WHITE_TURN, 0, 60000, 60000, W, false},
      {10000, Act::WAIT, 0, 50000, 60000, W, false},
      {0, Act::MOVE, 0, 52000, 60000, N, false},
      {0, Act::BLACK_TURN, 0, 52000, 60000, B, false},
      {25000, Act::MOVE, 0, 52000, 37000, N, false},
      {0, Act::WHITE_TURN, 0, 52000, 37000, W, false}}},
    {"the flag falls when the time is used up, not a millisecond before",
     {3000, 0},
     {{0, Act::WHITE_TURN, 0, 3000, 3000, W, false},
      {2999, Act::WAIT, 0, 1, 3000, W, false},
      {1, Act::WAIT, 0, 0, 3000, W, true},
      {500, Act::MOVE, 0, 0, 3000, W, true, false}}},
    {"a move sent in time but delayed on the way is credited and not flagged",
     {3000, 0},
     {{0, Act::WHITE_TURN, 300, 3000, 3000, W, false},
      {3000, Act::WAIT, 300, 0, 3000, W, false},
      {299, Act::WAIT, 300, 0, 3000, W, false},
      {0, Act::MOVE, 300, 1, 3000, N, false},
      {0, Act::BLACK_TURN, 0, 1, 3000, B, false},
      {3000, Act::WAIT, 0, 1, 0, B, true}}},
    {"the credit is at most a second per move, however long the claimed delay",
     {60000, 0},
     {{0, Act::WHITE_TURN, 0, 60000, 60000, W, false},
      {3000, Act::MOVE, 5000, 58000, 60000, N, false}}},
    {"the credit never gives back more than the move took",
     {60000, 0},
     {{0, Act::WHITE_TURN, 0, 60000, 60000, W, false},
      {200, Act::MOVE, 900, 60000, 60000, N, false}}},
    {"once the reserve is spent the credit grows by a tenth of a second per move",
     {60000, 0},
     {{0, Act::WHITE_TURN, 0, 60000, 60000, W, false},
      {2000, Act::MOVE, 1000, 59000, 60000, N, false},  // reserve 1000 -> 100
      {0, Act::WHITE_TURN, 0, 59000, 60000, W, false},
      {2000, Act::MOVE, 1000, 57100, 60000, N, false},  // 100 credited, reserve 100
      {0, Act::WHITE_TURN, 0, 57100, 60000, W, false},
      {2000, Act::MOVE, 1000, 55200, 60000, N, false}}},
    {"moves without delay fill the reserve again",
     {60000, 0},
     {{0, Act::WHITE_TURN, 0, 60000, 60000, W, false},
      {1000, Act::MOVE, 0, 59000, 60000, N, false},  // reserve 1000 -> 1100
      {0, Act::WHITE_TURN, 0, 59000, 60000, W, false},
      {1000, Act::MOVE, 0, 58000, 60000, N, false},  // -> 1200
      {0, Act::WHITE_TURN, 0, 58000, 60000, W, false},
      {1000, Act::MOVE, 1000, 58000, 60000, N, false},  // 1000 credited, -> 300
      {0, Act::WHITE_TURN, 0, 58000, 60000, W, false},
      {1000, Act::MOVE, 1000, 57300, 60000, N, false}}},
    {"stopped clocks keep what is left",
     {60000, 5000},
     {{0, Act::BLACK_TURN, 0, 60000, 60000, B, false},
      {4000, Act::STOP, 0, 60000, 56000, N, false},
      {90000, Act::WAIT, 0, 60000, 56000, N, false}}},
    {"an untimed game never flags",
     {0, 0},
     {{0, Act::WHITE_TURN, 0, 0, 0, W, false},
      {100000, Act::WAIT, 0, 0, 0, W, false},
      {0, Act::MOVE, 0, 0, 0, N, false}}},
};

TEST(GameClock, Scripts) {
    for (const Script& script : scripts) {
        // Declared before the clock, which goes on reading it, so it is also destroyed after it.
        // Each script gets a fresh pair, and no reserve carries over from one to the next.
        FakeTime time;
        GameClock clock(script.control, time);
        int n = 0;
        for (const Step& s : script.steps) {
            // Names the script and the step, counted from 1, in every failure below, as the checks
            // themselves are the same for all rows.
            SCOPED_TRACE(std::string(script.name) + ", step " + std::to_string(++n));
            // Time moves before the act, so the pass of a MOVE step is charged to the move it
            // completes.
            time.advance(s.pass);
            switch (s.act) {
                case Act::WAIT: break;
                case Act::WHITE_TURN: clock.startTurn(WHITE); break;
                case Act::BLACK_TURN: clock.startTurn(BLACK); break;
                case Act::MOVE: EXPECT_EQ(clock.completeMove(s.delay), s.moved); break;
                case Act::STOP: clock.stop(); break;
            }
            // Both sides are read after every step, which also proves that the side not running
            // loses nothing.
            EXPECT_EQ(clock.left(WHITE), s.white);
            EXPECT_EQ(clock.left(BLACK), s.black);
            EXPECT_EQ(clock.running(), s.running);
            // Asked with the delay of the same step, because the flag waits for the credit: at
            // 3000 used of 3000 and a delay of 300, left is already 0 but the flag stays up.
            EXPECT_EQ(clock.flagFallen(s.delay), s.flag);
        }
    }
}

TEST(GameClock, UntilFlagCountsDownToTheFlagWithTheCredit) {
    FakeTime time;
    GameClock clock({3000, 0}, time);
    // -1 means that no clock runs, which a caller must keep apart from 0, where the time is
    // already up.
    EXPECT_EQ(clock.untilFlag(0), -1) << "nothing runs";
    clock.startTurn(BLACK);
    time.advance(1000);
    EXPECT_EQ(clock.untilFlag(0), 2000);
    // The delay that could still be credited puts the flag off: 3000 - 1000 + 250 = 2250.
    EXPECT_EQ(clock.untilFlag(250), 2250);
    time.advance(5000);
    // 6000 have passed against 3250 available, and the answer stops at 0 and does not turn
    // negative.
    EXPECT_EQ(clock.untilFlag(250), 0);
    // Called while black's overdue clock still runs: reset must both stop it and restore the full
    // base time.
    clock.reset();
    EXPECT_EQ(clock.left(BLACK), 3000) << "a new game gives the time back";
    EXPECT_EQ(clock.running(), RUNNING_NONE);
}

}  // namespace
