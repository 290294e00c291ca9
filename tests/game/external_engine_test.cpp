// The window's outside engine against the fake engine of tests/uci: the
// greeting off the caller's thread, a move, the rules it can play, and each
// failure leaving it Failed with a message.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/external_engine.h"

namespace {

// Long enough for a shell to start on a busy machine, short enough that the
// cases that wait it out stay quick.
constexpr int SHORT_ANSWER_MS = 1500;

// The mode reaches the script as its argument, so a test picks the engine's behaviour with one
// word. The answer time is set to SHORT_ANSWER_MS here; a test that needs another sets answerMs on
// the result before start().
uci::EngineSetup fake(const std::string& mode) {
    uci::EngineSetup setup;
    setup.command = std::string("/bin/sh ") + FAKE_ENGINE + " " + mode;
    setup.answerMs = SHORT_ANSWER_MS;
    return setup;
}

// Polls up to 500 times at 10 ms, so about 5 s, well beyond the 1.5 s after which a silent engine
// fails. When the time runs out it returns Starting, so a hang shows as a failed comparison and
// not as a test that never ends.
ExternalEngine::State settled(ExternalEngine& engine) {
    for (int i = 0; i < 500 && engine.state() == ExternalEngine::State::Starting; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return engine.state();
}

uci::GoClock quick() {
    uci::GoClock clock;
    clock.moveTimeMs = 10;
    return clock;
}

// The engine needs about a second for its readyok, so a start() that waited for the greeting would
// break the 500 ms bound. That same second is what makes the Starting check right after it
// dependable.
TEST(ExternalEngine, GreetsOffTheCallersThreadAndPlays) {
    ExternalEngine engine;
    // start() takes the rules by address, so they need a named variable; other tests pass null and
    // tell no rules.
    const RuleSet standard = RuleSet::Standard;
    uci::EngineSetup setup = fake("slowready");  // a second before its readyok
    setup.options = {{"Skill Level", "3"}};
    const auto before = std::chrono::steady_clock::now();
    engine.start(setup, &standard);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_EQ(engine.state(), ExternalEngine::State::Starting);
    ASSERT_EQ(settled(engine), ExternalEngine::State::Ready) << engine.error();
    EXPECT_EQ(engine.name(), "Fake Engine 1.0");

    Move move;
    std::string error;
    // The last argument is the stop flag; null means nothing can cancel this search.
    ASSERT_TRUE(engine.bestMove(startPosition(RuleSet::Standard), {}, quick(), move, error, nullptr)) << error;
    EXPECT_EQ(uciMoveText(move), "e2e4");
    engine.stop();
    EXPECT_EQ(engine.state(), ExternalEngine::State::Off);
}

// A failure can come at two moments. During the start it shows in state() and error(); during a
// move, bestMove() returns false and fills the caller's string, and the state goes from Ready to
// Failed.
TEST(ExternalEngine, FailuresLeaveAMessage) {
    struct Case {
        const char* mode;
        bool classic;      // the game's rules, told at the start
        bool failsAtStart;
        const char* errorPart;
    };
    // The "1.5 s" in the first message is SHORT_ANSWER_MS written in seconds, so the two have to
    // change together.
    const Case cases[] = {
        {"silent", false, true, "no uciok within 1.5 s"},
        {"standardonly", true, true, "cannot play these rules: it offers no UCI_Variant classic"},
        {"illegal", false, false, "answered the illegal move \"e2e5\""},
        {"crash", false, false, "stopped before its bestmove"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ExternalEngine engine;
        const RuleSet rules = c.classic ? RuleSet::Classic : RuleSet::Standard;
        engine.start(fake(c.mode), &rules);
        if (c.failsAtStart) {
            ASSERT_EQ(settled(engine), ExternalEngine::State::Failed);
            EXPECT_NE(engine.error().find(c.errorPart), std::string::npos) << engine.error();
            // A failed start leaves no engine to ask for a move, so the rest of the loop is for
            // the modes that greet properly.
            continue;
        }
        ASSERT_EQ(settled(engine), ExternalEngine::State::Ready) << engine.error();
        Move move;
        std::string error;
        EXPECT_FALSE(engine.bestMove(startPosition(rules), {}, quick(), move, error, nullptr));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_EQ(engine.state(), ExternalEngine::State::Failed);
    }
    // A command that does not exist must also end in Failed, with a message that contains the
    // command.
    ExternalEngine missing;
    missing.start(uci::EngineSetup{"/nonexistent/engine", {}, SHORT_ANSWER_MS}, nullptr);
    EXPECT_EQ(settled(missing), ExternalEngine::State::Failed);
    EXPECT_NE(missing.error().find("/nonexistent/engine"), std::string::npos) << missing.error();
}

// The window stops the engine on its own thread (at exit, or when the player
// turns it off): an engine that never greets must not hold it for the answer time.
TEST(ExternalEngine, StoppingASilentEngineDoesNotWaitForItsGreeting) {
    // The answer time is raised to a minute, so a stop() that waited for it would overrun the 5 s
    // bound by far.
    ExternalEngine engine;
    uci::EngineSetup setup = fake("silent");
    setup.answerMs = 60000;
    engine.start(setup, nullptr);
    // Gives the start time to get under way, so that stop() comes while the greeting is still
    // awaited.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = std::chrono::steady_clock::now();
    engine.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(engine.state(), ExternalEngine::State::Off);
}

// Cancelling is not a failure: bestMove() returns false as it does after a crash, but the state
// stays Ready and the error reads "cancelled".
TEST(ExternalEngine, AStoppedSearchLeavesTheEngineReady) {
    ExternalEngine engine;
    engine.start(fake("waits"), nullptr);
    ASSERT_EQ(settled(engine), ExternalEngine::State::Ready) << engine.error();
    std::atomic<bool> stop{false};
    // bestMove() blocks this thread, so a second one has to raise the flag. With a move time of 60
    // s, it is the flag at 200 ms that ends the search.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    uci::GoClock longThought;
    longThought.moveTimeMs = 60000;
    Move move;
    std::string error;
    EXPECT_FALSE(engine.bestMove(startPosition(RuleSet::Standard), {}, longThought, move, error, &stop));
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the program; it also writes to stop, which lives in this scope.
    stopper.join();
    EXPECT_EQ(error, "cancelled");
    EXPECT_EQ(engine.state(), ExternalEngine::State::Ready);
}

// Spaces around the name and the value are dropped. An empty value is accepted, as "Clear Hash="
// shows, but a missing equals sign or an empty name is refused.
TEST(ExternalEngine, OptionsAreNameEqualsValue) {
    uci::EngineOption option;
    std::string error;
    ASSERT_TRUE(uci::parseEngineOption("Skill Level = 3", option, error));
    EXPECT_EQ(option, uci::EngineOption("Skill Level", "3"));
    ASSERT_TRUE(uci::parseEngineOption("Clear Hash=", option, error));
    EXPECT_EQ(option, uci::EngineOption("Clear Hash", ""));
    EXPECT_FALSE(uci::parseEngineOption("UCI_Elo", option, error));
    EXPECT_FALSE(uci::parseEngineOption("=5", option, error));
    EXPECT_EQ(error, "an engine option is NAME=VALUE (such as UCI_Elo=1500), not \"=5\"");

    std::vector<uci::EngineOption> options;
    // The blank piece after the last semicolon is skipped and not taken for a bad option, so two
    // options remain.
    ASSERT_TRUE(uci::parseEngineOptions(" UCI_LimitStrength=true; UCI_Elo=1500 ;", options, error));
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[1], uci::EngineOption("UCI_Elo", "1500"));
    // The text comes back in one tidy form, "; " between options and none at the end, whatever the
    // spacing of the input.
    EXPECT_EQ(uci::engineOptionsText(options), "UCI_LimitStrength=true; UCI_Elo=1500");
    EXPECT_FALSE(uci::parseEngineOptions("A=1; B", options, error));
    EXPECT_EQ(options.size(), 2u) << "a bad list changes nothing";
}

}  // namespace
