#pragma once
// The web thread's copy of the server's games: every running game and the
// last few that ended, as the server last published them.
#include <map>
#include <string>

#include "web/game_json.h"
#include "web/live_game.h"

class LiveGames {
public:
    // Ended games kept for the pages after the server clears their tables.
    static constexpr size_t KEPT_ENDED = 20;

    // Takes a snapshot; false when it changes nothing the pages show.
    bool update(const LiveGamePtr& game);

    // The game, or null.
    LiveGamePtr find(int number) const;

    // {"games":[running...],"finished":[ended, newest first]} in the short form.
    std::string listJson(double now) const;

    // The facts the JSON of a game is made from, the time left counted at `now`
    // (math/timestamp.h's clock).
    static GameFacts factsOf(const LiveGame& game, double now);

private:
    std::map<int, LiveGamePtr> games_;
};
