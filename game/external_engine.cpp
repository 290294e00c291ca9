/*
 * Runs the engine through client_, first on the greeter thread and, once state_ is Ready, on the
 * thread that calls bestMove. state_ hands the client over: bestMove refuses to touch it before
 * Ready, and the greeter sets Ready as its last act. A failure in either place goes through
 * failWith, which quits the engine. greeter_ has no lock, so start, state and stop belong on one
 * thread.
 */
#include "game/external_engine.h"

namespace {

// The word of the rules' UCI_Variant value: "chess" for standard chess, as
// engines that know variants name it, and "classic" for the game's own rules.
const char* variantOf(RuleSet rules) { return rules == RuleSet::Classic ? "classic" : "chess"; }

}  // namespace

void ExternalEngine::start(const uci::EngineSetup& setup, const RuleSet* rules) {
    // Assigning to a std::thread that is still joinable would end the program.
    if (greeter_.joinable()) greeter_.join();
    stopping_ = false;
    client_.setAbandonFlag(&stopping_);
    // Set before the thread exists, or it could overwrite the greeting's own Ready or Failed.
    state_ = State::Starting;
    const bool rulesKnown = rules != nullptr;
    // The rules are copied because the caller's pointer may be gone while the thread still runs.
    const RuleSet gameRules = rules ? *rules : DEFAULT_RULES;
    greeter_ = std::thread([this, setup, rulesKnown, gameRules] {
        std::string error;
        if (greet(setup, rulesKnown ? &gameRules : nullptr, error)) {
            state_ = State::Ready;
            return;
        }
        failWith(error);
    });
}

bool ExternalEngine::greet(const uci::EngineSetup& setup, const RuleSet* rules, std::string& error) {
    client_.setAnswerTime(setup.answerMs);
    if (!client_.start(setup.command, error)) return false;
    {
        const std::lock_guard<std::mutex> lock(textMutex_);
        name_ = client_.name().empty() ? setup.command : client_.name();
    }
    for (const uci::EngineOption& o : setup.options)
        if (!client_.setOption(o.first, o.second, error)) return false;
    // With the rules known, the first bestMove in them needs no second new game.
    return (!rules || useRules(*rules, error)) && client_.newGame(error);
}

bool ExternalEngine::useRules(RuleSet rules, std::string& error) {
    const std::string variant = variantOf(rules);
    if (rules == RuleSet::Classic && !client_.offers("UCI_Variant", variant)) {
        error = name() + " cannot play these rules: it offers no UCI_Variant " + variant;
        return false;
    }
    // An engine of standard chess alone needs no word about it.
    if (client_.offers("UCI_Variant", variant) && !client_.setOption("UCI_Variant", variant, error)) return false;
    // Also set when no option was sent, since standard chess is then what the engine plays.
    variantSet_ = true;
    rules_ = rules;
    return true;
}

ExternalEngine::State ExternalEngine::state() {
    const State now = state_;
    // The thread has nothing left to do once the state has moved on, so this join does not hold up
    // the window.
    if (now != State::Starting && greeter_.joinable()) greeter_.join();
    return now;
}

std::string ExternalEngine::name() const {
    const std::lock_guard<std::mutex> lock(textMutex_);
    return name_;
}

std::string ExternalEngine::error() const {
    const std::lock_guard<std::mutex> lock(textMutex_);
    return error_;
}

void ExternalEngine::failWith(const std::string& message) {
    {
        const std::lock_guard<std::mutex> lock(textMutex_);
        error_ = message;
    }
    client_.quit();
    // Set last, so that whoever sees Failed finds the message in place.
    state_ = State::Failed;
}

bool ExternalEngine::bestMove(const ChessPosition& start, const std::vector<Move>& moves, const uci::GoClock& clock,
                              Move& move, std::string& error, const std::atomic<bool>* stop) {
    if (state_ != State::Ready) {
        error = "the engine is not ready";
        return false;
    }
    const std::string startFen = fenOf(start);
    // The greeting began a game; another begins with other rules, another start or fewer moves.
    const bool rulesChanged = !variantSet_ || start.rules != rules_;
    // After a request with 10 moves, one with 9 from the same start means a move was taken back
    // and begins a new game; 11 continues the old one.
    const bool newGame = rulesChanged || (asked_ && (startFen != startFen_ || moves.size() < plies_));
    if (newGame) {
        if ((rulesChanged && !useRules(start.rules, error)) || !client_.newGame(error)) {
            failWith(error);
            return false;
        }
    }
    asked_ = true;
    startFen_ = startFen;
    plies_ = moves.size();
    if (client_.bestMove(start, moves, clock, move, error, stop)) return true;
    // A cancelled search is no failure of the engine, which stays Ready for the next request.
    if (!(stop && *stop)) failWith(error);
    return false;
}

void ExternalEngine::stop() {
    // The greeting's waits see the flag within a read slice; the engine is quit after it.
    stopping_ = true;
    // The greeting uses client_ too, so it must be over before quit; Off comes last because a cut
    // greeting sets Failed.
    if (greeter_.joinable()) greeter_.join();
    client_.quit();
    state_ = State::Off;
}
