#pragma once
// An outside UCI engine as the computer player (`chess --engine CMD`). The
// program is started and greeted on a worker thread, so that the window
// draws on while it takes its time; its moves are asked for on the
// computer player's worker (game/computer_search.h), one at a time. Any
// failure leaves the engine stopped with one message for the player, and the
// caller switches the computer player off.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chess/position.h"
#include "uci/engine_setup.h"
#include "chess/rule_set.h"
#include "uci/engine_client.h"

class ExternalEngine {
public:
    enum class State { Off, Starting, Ready, Failed };

    ExternalEngine() = default;
    ~ExternalEngine() { stop(); }
    ExternalEngine(const ExternalEngine&) = delete;
    ExternalEngine& operator=(const ExternalEngine&) = delete;

    // Starts the program, waits for its "uciok", sets the options and waits
    // for "readyok", all on a worker thread. `rules` are those of the game
    // to come, or null when not yet known: classic games need an engine that
    // offers them. Once per object.
    void start(const uci::EngineSetup& setup, const RuleSet* rules);
    // Once the greeting is over, Ready or Failed (the worker is joined then).
    State state();
    // The engine's "id name" (or its command when it gave none); Ready only.
    std::string name() const;
    // Why it failed; Failed only.
    std::string error() const;

    // The engine's move for the side to move after `moves` from `start`,
    // on the caller's (worker) thread; Ready only. Tells the engine of a new
    // game or other rules first. False with `error` when it fails, which
    // leaves the engine Failed, or when `stop` cut the wait short ("cancelled").
    bool bestMove(const ChessPosition& start, const std::vector<Move>& moves, const uci::GoClock& clock,
                  Move& move, std::string& error, const std::atomic<bool>* stop);

    // Quits the engine (at exit), at once even in the middle of its greeting;
    // the state becomes Off.
    void stop();

private:
    bool greet(const uci::EngineSetup& setup, const RuleSet* rules, std::string& error);
    bool useRules(RuleSet rules, std::string& error);
    void failWith(const std::string& message);

    uci::EngineClient client_;
    std::thread greeter_;
    std::atomic<bool> stopping_{false};  // ends the greeting's waits at once
    std::atomic<State> state_{State::Off};
    mutable std::mutex textMutex_;
    std::string name_, error_;
    // What the engine was last told: a game in these rules, this many moves long from this start.
    bool variantSet_ = false;
    RuleSet rules_ = DEFAULT_RULES;
    bool asked_ = false;  // a move was asked for since the greeting
    std::string startFen_;
    size_t plies_ = 0;
};
