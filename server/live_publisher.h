#pragma once
// Tells a LiveFeed (the web site) about the games of the public server. The
// loop hands it each game that something happened to in a pass (changed()),
// and each table it clears (cleared()): a game whose moves, state or seats
// changed since it was last published is published as a fresh snapshot, and a
// table that is gone is published as cleared. Comparing a few numbers is all
// a game costs when nothing changed that a follower sees.
#include <map>
#include <memory>

#include "server/table.h"
#include "web/live_game.h"

class LivePublisher {
public:
    explicit LivePublisher(LiveFeed& feed) : feed_(feed) {}

    // Every table at once: the games in `tables`, and those seen before that are gone.
    void scan(const std::map<int, std::unique_ptr<Table>>& tables);
    void changed(Table& t);
    void cleared(int number);

private:
    struct Seen {
        size_t moves;
        bool running;
        long started;
    };
    void publish(Table& t);

    LiveFeed& feed_;
    std::map<int, Seen> seen_;
};
