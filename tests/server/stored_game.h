#pragma once
// The cluster's game store as the nodes under test left it, read by the
// store's own reader (cluster/game_store.h): the tests check facts, not keys.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cluster/game_store.h"

// Game `number` read back whole; number 0 and nothing else when it is not there.
inline StoredGame storedGame(RedisLink& link, long long number = 1) {
    StoredGame g;
    std::string error;
    if (!GameStore(link).load(number, g, error)) return StoredGame();
    return g;
}

// The node stores on a thread of its own: game `number` once `done` holds
// for it, or as it is after two seconds.
template <class Done>
StoredGame storedGameOnce(RedisLink& link, Done done, long long number = 1) {
    StoredGame g = storedGame(link, number);
    for (int i = 0; i < 200 && !done(g); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        g = storedGame(link, number);
    }
    return g;
}

inline bool ended(const StoredGame& g) { return !g.result.empty(); }

inline std::vector<long long> runningGames(RedisLink& link) {
    std::vector<long long> numbers;
    std::string error;
    EXPECT_TRUE(GameStore(link).runningGames(numbers, error)) << error;
    return numbers;
}
