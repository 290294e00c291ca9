#pragma once
// The engine's UCI command loop, one command line at a time, with everything
// it answers handed to a writer (standard output in chess-engine, a string in
// tests). A search runs on a worker thread so that "stop" and "isready" are
// answered while it thinks; its "info" and "bestmove" lines come from that
// thread, through the same writer, one whole line at a time.
//
// A command that changes the position or the options ("position", "go",
// "setoption", "ucinewgame") first lets a running search finish, or stops it
// when it was "go infinite", so that a script of commands gives the same
// answers every time.
//
// Bad input never changes the state: a malformed command, FEN or move gets
// one "info string" line saying what is wrong, and the position stays as it was.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chess/engine.h"
#include "chess/levels.h"
#include "chess/position.h"

namespace uci {

class Session {
public:
    using Writer = std::function<void(const std::string& line)>;
    explicit Session(Writer write);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Handles one line; false once it was "quit".
    bool handle(const std::string& line);
    // Waits for a running search to end by itself (tests, end of input).
    void waitForSearch();
    // Writes "info string " and what is wrong with some input.
    void sayError(const std::string& what);

private:
    using Words = std::vector<std::string>;
    void uci();
    void setOption(const Words& words);
    void position(const Words& words);
    void go(const Words& words);
    void display();
    void stopSearch();
    // The level that plays: the one nearest UCI_Elo while UCI_LimitStrength
    // is on, else the one of Level or Skill Level.
    void chooseLevel();
    static int lowestElo();
    static int highestElo();
    void finishSearch();
    void say(const std::string& line);

    Writer write_;
    std::mutex writeMutex_;
    RuleSet rules_ = RuleSet::Standard;
    LevelSettings level_;
    LevelSettings skill_;  // Level or Skill Level
    bool limitStrength_ = false;
    int elo_ = 0;
    ChessPosition position_;
    SearchContext history_;  // positions since the last capture or pawn move
    std::thread searcher_;
    std::atomic<bool> stop_{false};
    bool infinite_ = false;  // the running search waits for "stop"
};

}  // namespace uci
