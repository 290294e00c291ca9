#pragma once
// Tells a LiveFeed (the web site) about the games of the public server. The
// loop calls scan() once per pass: a game whose moves, state or seats changed
// since the last pass is published as a fresh snapshot, and a table that is
// gone is published as cleared. Comparing a few numbers per table is all a
// pass costs when nothing changed.
#include <map>
#include <memory>

#include "server/table.h"
#include "web/live_game.h"

class LivePublisher {
public:
    explicit LivePublisher(LiveFeed& feed) : feed_(feed) {}

    void scan(const std::map<int, std::unique_ptr<Table>>& tables);

private:
    struct Seen {
        size_t moves;
        bool running;
        long started;
        bool present;
    };
    void publish(Table& t);

    LiveFeed& feed_;
    std::map<int, Seen> seen_;
};
