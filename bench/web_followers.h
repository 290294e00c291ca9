#pragma once
// Browsers following games on the web site, for server_load: WebSocket
// connections to /live/N, spread evenly over the games, served by one thread
// and one io_context of their own. Each game message names its players
// ("p12") and holds the moves; the last mover's send time, which the load
// generator records, gives how long the move took to reach the follower.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using MoveTimes = std::vector<std::atomic<double>>;

inline double steadySeconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

class WebFollowers {
public:
    explicit WebFollowers(const MoveTimes& moveSentAt);
    ~WebFollowers();

    // Opens `count` followers of games 1 to `games` on the site at `port`;
    // returns once they are connected or have failed (10 s at most).
    void start(int port, int count, int games);
    void stop();
    // The figures: followers connected, messages, delays from move to follower.
    void print();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
