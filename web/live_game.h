#pragma once
// What the game server tells the web site about its games. The server's loop
// builds one immutable LiveGame after every change to a game (start, move,
// end, table cleared) and hands it to a LiveFeed; the web site keeps its own
// copies and never reads the server's tables, so the two threads share
// nothing but these snapshots.
#include <memory>
#include <string>
#include <vector>

#include "clock/game_clock.h"
#include "record/notation.h"

struct LiveGame {
    int number = 0;  // the server's game number
    std::string white, black;
    std::string rules = "classic";
    double secondsPerMove = 0;    // the time for one turn; 0: no clock
    double turnStartedAt = 0;     // when the turn began, on the clock of math/timestamp.h
    std::vector<BoardMove> moves;  // from the initial position, promotions included
    // A timed game's clocks as they stood at clocksAt (math/timestamp.h);
    // the running side's time has gone on since.
    TimeControl timeControl;       // untimed: no clocks
    Millis whiteLeft = 0, blackLeft = 0;
    ClockRunning clockRunning = RUNNING_NONE;
    double clocksAt = 0;
    bool running = true;
    std::string result = "*";  // "1-0", "0-1", "1/2-1/2" or "*"
    std::string ending;        // in words, once ended: "checkmate", "abandoned"...
    bool cleared = false;      // the server no longer has the table
};

using LiveGamePtr = std::shared_ptr<const LiveGame>;

// Takes snapshots from the server's thread; implementations hand them to
// their own thread and return at once.
class LiveFeed {
public:
    virtual ~LiveFeed() = default;
    virtual void publish(LiveGamePtr game) = 0;
};
