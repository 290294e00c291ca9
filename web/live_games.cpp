/*
 * Holds the newest snapshot of each game in one map ordered by number, running and ended games
 * together. Storing a snapshot also trims the ended ones, so the map cannot fill up with finished
 * games. Readers pass in the present time, and factsOf counts the clocks down from the snapshot
 * without changing it.
 */
#include "web/live_games.h"

#include <algorithm>
#include <vector>

bool LiveGames::update(const LiveGamePtr& game) {
    if (game->cleared) {
        // The pages keep showing an ended game; one cleared while running is gone.
        auto it = games_.find(game->number);
        if (it == games_.end() || !it->second->running) return false;
        games_.erase(it);
        return true;
    }
    games_[game->number] = game;
    std::vector<int> ended;
    for (const auto& entry : games_)
        if (!entry.second->running) ended.push_back(entry.first);
    // The map yields numbers in rising order, so the lowest go first: with 22 ended games, k = 0
    // and 1 are erased. Adding to k avoids an unsigned size() - KEPT_ENDED, which would wrap when
    // fewer are held.
    for (size_t k = 0; k + KEPT_ENDED < ended.size(); ++k) games_.erase(ended[k]);
    return true;
}

LiveGamePtr LiveGames::find(int number) const {
    auto it = games_.find(number);
    return it == games_.end() ? nullptr : it->second;
}

std::string LiveGames::listJson(double now) const {
    std::string running, finished;
    // Walked backwards, so the highest game number comes first in both lists.
    for (auto it = games_.rbegin(); it != games_.rend(); ++it) {
        std::string& list = it->second->running ? running : finished;
        list += (list.empty() ? "" : ",") + gameSummaryJson(factsOf(*it->second, now));
    }
    return "{\"games\":[" + running + "],\"finished\":[" + finished + "]}";
}

GameFacts LiveGames::factsOf(const LiveGame& game, double now) {
    GameFacts f;
    f.id = game.number;
    f.white = game.white;
    f.black = game.black;
    f.rules = game.rules;
    f.secondsPerMove = game.secondsPerMove;
    if (game.secondsPerMove > 0) f.moveTimeLeft = std::max(0.0, game.secondsPerMove - (now - game.turnStartedAt));
    f.timeControl = game.timeControl;
    f.whiteLeft = game.whiteLeft;
    f.blackLeft = game.blackLeft;
    f.clockRunning = game.running ? game.clockRunning : RUNNING_NONE;
    // The running side's time has gone on since the snapshot.
    const Millis spent = Millis(std::max(0.0, now - game.clocksAt) * 1000);
    if (f.clockRunning == RUNNING_WHITE) f.whiteLeft = std::max<Millis>(0, f.whiteLeft - spent);
    if (f.clockRunning == RUNNING_BLACK) f.blackLeft = std::max<Millis>(0, f.blackLeft - spent);
    f.moves = game.moves;
    f.running = game.running;
    f.result = game.result;
    f.ending = game.ending;
    return f;
}
