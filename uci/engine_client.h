#pragma once
// The game's side of UCI: runs an engine as a child process, does the
// handshake, sets its options and asks it for moves, checking each answer
// against the rules. Every wait is bounded by the answer time (10 s unless
// told otherwise; tests make it shorter), and any failure (the engine does
// not start, does not answer, answers an illegal move or dies) returns false
// with a message for the player, after which the client is finished: it
// stops the engine and refuses further requests.
#include <atomic>
#include <string>
#include <vector>

#include "chess/position.h"
#include "uci/child_process.h"
#include "uci/engine_reply.h"

namespace uci {

// What "go" says: the clock of both sides when the game has one, else a time per move.
struct GoClock {
    long long moveTimeMs = 1000;
    long long timeMs[2] = {-1, -1};  // by Team; -1 when the game has no clock
    long long incrementMs[2] = {0, 0};
};

class EngineClient {
public:
    explicit EngineClient(int answerMs = DEFAULT_ANSWER_MS) : answerMs_(answerMs) {}
    ~EngineClient() { quit(); }
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;

    // Starts the command and waits for "uciok", collecting "id name" and the options.
    bool start(const std::string& command, std::string& error);
    // "setoption name NAME value VALUE" for an option the engine offers (VALUE
    // empty for a button).
    bool setOption(const std::string& name, const std::string& value, std::string& error);
    // Whether the engine offers the option, and (for a combo) that value of it.
    bool offers(const std::string& option, const std::string& value = "") const;
    // "ucinewgame", then "isready" until "readyok".
    bool newGame(std::string& error);
    bool waitReady(std::string& error);
    // The engine's move after `moves` from `start`, a legal one or false. The
    // wait ends early, with false and the error "cancelled", when `cancel`
    // becomes true: the engine is told to stop and its move is dropped, and
    // it stays ready for the next request.
    bool bestMove(const ChessPosition& start, const std::vector<Move>& moves, const GoClock& clock, Move& move,
                  std::string& error, const std::atomic<bool>* cancel = nullptr);
    void setAnswerTime(int answerMs) { answerMs_ = answerMs; }
    // Every wait of this client (the handshake's too) also ends, as cancelled,
    // once `flag` is true: how its owner stops an engine stuck in a greeting
    // without waiting out the answer time.
    void setAbandonFlag(const std::atomic<bool>* flag) { abandon_ = flag; }
    // "quit", then the engine is killed if it has not ended within a moment.
    void quit();

    const std::string& name() const { return name_; }
    bool running() const { return child_.started() && !failed_; }

private:
    bool fail(const std::string& what, std::string& error);
    bool send(const std::string& line, std::string& error);
    bool stopThinking(std::string& error);
    // Reads lines until one of `kind` arrives, within `ms`.
    bool waitFor(EngineReply::Kind kind, long long ms, const std::string& what, EngineReply& reply,
                 std::string& error, const std::atomic<bool>* cancel = nullptr);

    int answerMs_;
    ChildProcess child_;
    std::string name_;
    std::vector<EngineReply> options_;
    bool failed_ = false;
    const std::atomic<bool>* abandon_ = nullptr;
};

// "position startpos moves e2e4 e7e5" or "position fen FEN moves ...".
std::string positionCommand(const ChessPosition& start, const std::vector<Move>& moves);
// "go movetime N", or "go wtime W btime B winc I binc J" when there is a clock.
std::string goCommand(const GoClock& clock);

}  // namespace uci
