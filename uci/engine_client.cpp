/*
 * Holds a request-and-answer dialogue with one engine: send writes a request, and waitFor reads
 * lines until the wanted kind arrives, storing the engine's name and options on the way. start has
 * to succeed before any other request, and setOption knows just the options gathered so far.
 * Timeouts, a closed stream and illegal answers end in fail, which stops the child and sets
 * failed_, so that send refuses whatever follows. A cancelled wait leaves the child running.
 */
#include "uci/engine_client.h"

#include <chrono>

namespace uci {
namespace {

// Reads are cut into slices this long so that a cancel is seen quickly.
constexpr int CANCEL_CHECK_MS = 50;
// How long the engine has to end after "quit" before it is killed.
constexpr int QUIT_GRACE_MS = 500;

// The steady clock keeps deadlines right when the system time is changed.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Tenths are cut off, not rounded: 10000 gives "10 s", 1500 gives "1.5 s" and 1050 gives "1.0 s".
std::string seconds(long long ms) {
    return std::to_string(ms / 1000) + (ms % 1000 ? "." + std::to_string(ms % 1000 / 100) : "") + " s";
}

}  // namespace

std::string positionCommand(const ChessPosition& start, const std::vector<Move>& moves) {
    std::string command = "position ";
    // Compared as FEN text with the start position of the same rules, so "startpos" is sent just
    // when both sides' FENs agree in full.
    if (fenOf(start) == fenOf(startPosition(start.rules))) command += "startpos";
    else command += "fen " + fenOf(start);
    if (!moves.empty()) command += " moves";
    for (const Move& m : moves) command += " " + uciMoveText(m);
    return command;
}

std::string goCommand(const GoClock& clock) {
    // One negative time is enough to fall back to the time per move.
    if (clock.timeMs[WHITE] < 0 || clock.timeMs[BLACK] < 0) return "go movetime " + std::to_string(clock.moveTimeMs);
    return "go wtime " + std::to_string(clock.timeMs[WHITE]) + " btime " + std::to_string(clock.timeMs[BLACK]) +
           " winc " + std::to_string(clock.incrementMs[WHITE]) + " binc " + std::to_string(clock.incrementMs[BLACK]);
}

bool EngineClient::fail(const std::string& what, std::string& error) {
    error = (name_.empty() ? std::string("the engine") : name_) + ": " + what;
    failed_ = true;
    child_.stop("quit", QUIT_GRACE_MS);
    return false;
}

bool EngineClient::send(const std::string& line, std::string& error) {
    if (failed_ || !child_.started()) {
        error = "the engine is not running";
        return false;
    }
    if (!child_.writeLine(line)) return fail("stopped (it no longer reads its input)", error);
    return true;
}

bool EngineClient::waitFor(EngineReply::Kind kind, long long ms, const std::string& what, EngineReply& reply,
                           std::string& error, const std::atomic<bool>* cancel) {
    const long long deadline = nowMs() + ms;
    std::string line;
    while (true) {
        // Checked before each read, so lines that keep arriving cannot hold off a cancel. It
        // returns without fail, which keeps the engine usable.
        if ((cancel && *cancel) || (abandon_ && *abandon_)) {
            error = "cancelled";
            return false;
        }
        const long long left = deadline - nowMs();
        if (left <= 0) return fail("no " + what + " within " + seconds(ms), error);
        // The deadline is fixed at entry, so a stream of info lines does not extend the wait. A
        // slice that times out just goes round again.
        const ReadResult r = child_.readLine(line, int(std::min<long long>(left, CANCEL_CHECK_MS)));
        if (r == ReadResult::Closed) return fail("stopped before its " + what, error);
        if (r == ReadResult::Timeout) continue;
        reply = readEngineReply(line);
        if (reply.kind == kind) return true;
        if (reply.kind == EngineReply::IdName) name_ = reply.text;
        if (reply.kind == EngineReply::Option) options_.push_back(reply);
    }
}

bool EngineClient::start(const std::string& command, std::string& error) {
    const std::vector<std::string> words = commandWords(command);
    if (!child_.start(words, error)) {
        // No child exists here, so there is nothing for fail to stop.
        failed_ = true;
        return false;
    }
    EngineReply reply;
    return send("uci", error) && waitFor(EngineReply::UciOk, answerMs_, "uciok", reply, error);
}

bool EngineClient::offers(const std::string& option, const std::string& value) const {
    for (const EngineReply& o : options_) {
        if (o.text != option) continue;
        if (value.empty()) return true;
        // Only the listed values of a combo are compared, exactly and with case; a spin or check
        // option has none and gives false for any non-empty value.
        for (const std::string& v : o.vars)
            if (v == value) return true;
    }
    return false;
}

bool EngineClient::setOption(const std::string& name, const std::string& value, std::string& error) {
    if (!offers(name)) {
        error = (name_.empty() ? std::string("the engine") : name_) + " has no option \"" + name + "\"";
        return false;
    }
    return send("setoption name " + name + (value.empty() ? "" : " value " + value), error);
}

bool EngineClient::waitReady(std::string& error) {
    EngineReply reply;
    return send("isready", error) && waitFor(EngineReply::ReadyOk, answerMs_, "readyok", reply, error);
}

bool EngineClient::newGame(std::string& error) { return send("ucinewgame", error) && waitReady(error); }

bool EngineClient::bestMove(const ChessPosition& start, const std::vector<Move>& moves, const GoClock& clock,
                            Move& move, std::string& error, const std::atomic<bool>* cancel) {
    ChessPosition position = start;
    // The replay comes before anything is sent, so a bad move list leaves the engine untouched.
    // The position it reaches also decides whose clock counts and which answers are legal.
    for (const Move& m : moves)
        if (!applyMove(position, m)) {
            error = "the game's moves are not legal: " + uciMoveText(m);
            return false;
        }
    if (!send(positionCommand(start, moves), error) || !send(goCommand(clock), error)) return false;
    // The engine may take its whole clock; the answer time is added for the line to come back.
    const bool hasClock = clock.timeMs[WHITE] >= 0 && clock.timeMs[BLACK] >= 0;
    // With 60000 ms left, an increment of 1000 and an answer time of 10000, the wait is at most
    // 71000 ms.
    const long long thinking = hasClock ? clock.timeMs[position.toMove] + clock.incrementMs[position.toMove]
                                        : clock.moveTimeMs;
    EngineReply reply;
    if (!waitFor(EngineReply::BestMove, thinking + answerMs_, "bestmove", reply, error, cancel)) {
        // Only the caller's cancel asks the engine to stop; the abandon flag ends the wait without
        // a further exchange.
        if (cancel && *cancel) stopThinking(error);
        return false;
    }
    if (!parseUciMove(reply.text, move) || !isLegal(position, move))
        return fail("answered the illegal move \"" + reply.text + "\" in " + fenOf(position), error);
    return true;
}

bool EngineClient::stopThinking(std::string& error) {
    // The move it gives for "stop" answers a position that is gone; the engine
    // stays for the next one.
    EngineReply reply;
    // The late bestmove has to be read here, or the next request would take it for its own answer.
    // The cancel flag is not passed on, since it is already true and would end this wait at once.
    if (!send("stop", error) || !waitFor(EngineReply::BestMove, answerMs_, "bestmove after stop", reply, error))
        return false;
    error = "cancelled";
    return false;
}

void EngineClient::quit() {
    // After a failure no "quit" is written. Setting failed_ afterwards makes the client refuse
    // further requests, and a second call finds no child to stop.
    child_.stop(failed_ ? "" : "quit", QUIT_GRACE_MS);
    failed_ = true;
}

}  // namespace uci
