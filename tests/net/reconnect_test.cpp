// When and how often the client tries to get back into its game.
#include <gtest/gtest.h>

#include "net/reconnect.h"

namespace {

// Counts the calls of failingOpen, which has no other way to report them. Each test sets it to
// zero first.
int attempts = 0;

bool failingOpen(ChessClient&, const char*, int) {
    ++attempts;
    return false;
}

// A closed socket with a session still held: the state in which poll tries to reconnect. The cases
// below each change one flag of it.
ChessClient droppedClient() {
    ChessClient c;
    c.sock.close();
    c.hasSession = 1;
    return c;
}

TEST(Reconnector, TriesOnceASecondAndGivesUpAfterTheWindow) {
    attempts = 0;
    ChessClient c = droppedClient();
    // The 3 second window runs from the first poll at 10.0, so 13.2 is past it. At 12.9 the last
    // try is 1.9 seconds old, which earns one more attempt, not two.
    Reconnector r("127.0.0.1", 1, failingOpen, 3.0);
    const struct {
        double now;
        Reconnector::State state;
        int attempts;
    } steps[] = {
        {10.0, Reconnector::State::RECONNECTING, 1}, {10.5, Reconnector::State::RECONNECTING, 1},
        {11.0, Reconnector::State::RECONNECTING, 2}, {12.9, Reconnector::State::RECONNECTING, 3},
        {13.2, Reconnector::State::GAVE_UP, 3},      {20.0, Reconnector::State::GAVE_UP, 3},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(r.poll(c, s.now), s.state) << s.now;
        EXPECT_EQ(attempts, s.attempts) << s.now;
    }
}

TEST(Reconnector, StaysAwayWhenThereIsNothingToGoBackTo) {
    const struct {
        const char* why;
        void (*set)(ChessClient&);
    } cases[] = {
        {"no token", [](ChessClient& c) { c.hasSession = 0; }},
        {"the server quit", [](ChessClient& c) { c.quitReceived = 1; }},
        {"the game is over", [](ChessClient& c) { c.gameOver = 1; }},
    };
    for (const auto& k : cases) {
        attempts = 0;
        ChessClient c = droppedClient();
        k.set(c);
        Reconnector r("127.0.0.1", 1, failingOpen);
        // CONNECTED comes back although the socket is closed; here it means only that there is
        // nothing to retry.
        EXPECT_EQ(r.poll(c, 1.0), Reconnector::State::CONNECTED) << k.why;
        EXPECT_EQ(attempts, 0) << k.why;
    }
}

}  // namespace
