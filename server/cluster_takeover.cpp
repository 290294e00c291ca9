#include "server/cluster_takeover.h"

#include <algorithm>
#include <chrono>

#include "cluster/game_store.h"

namespace {

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void fromStored(const StoredGame& s, ClusterGame& g) {
    g.storeNumber = s.number;
    g.referee = s.referee;
    g.rules = s.rules;
    g.timeControl = s.timeControl;
    g.names[0] = s.white;
    g.names[1] = s.black;
    g.tokens[0] = s.whiteToken;
    g.tokens[1] = s.blackToken;
    g.features[0] = s.whiteFeatures;
    g.features[1] = s.blackFeatures;
    g.started = s.started;
    g.moves.clear();
    g.clockAfter.clear();
    bool whiteMoved = true;  // white makes the first move
    for (const StoredMove& m : s.moves) {
        g.moves.push_back(m.move);
        g.clockAfter.push_back(whiteMoved ? m.whiteLeft : m.blackLeft);
        whiteMoved = !whiteMoved;
    }
    g.whiteLeft = s.whiteLeft;
    g.blackLeft = s.blackLeft;
    // The side to move's time has run since the last move, whatever
    // happened to its node meanwhile: as for any player away.
    const long long since = s.moves.empty() ? s.started : s.moves.back().at;
    g.spent = since > 0 ? std::max(0LL, nowMs() - since) : 0;
}

}  // namespace

bool takeOverGame(GameStore& store, const std::string& node, long long number, ClusterGame& game,
                  TakeOverResult& result, std::string& why) {
    GameStore::Claim claim = GameStore::Claim::GONE;
    std::string referee;
    if (!store.claim(number, node, claim, referee, why)) return false;
    if (claim == GameStore::Claim::ALIVE) {
        result = TakeOverResult::ELSEWHERE;
        game.referee = referee;
        why = "its game is refereed by node " + referee;
        return true;
    }
    if (claim == GameStore::Claim::GONE) {
        result = TakeOverResult::GONE;
        why = "its game has ended";
        return true;
    }
    StoredGame stored;
    if (!store.load(number, stored, why)) {
        // Redis failed, or the game cannot be played on: either way nothing to take.
        result = TakeOverResult::GONE;
        return why.rfind("redis at ", 0) != 0;
    }
    fromStored(stored, game);
    game.referee = referee;
    result = TakeOverResult::TAKEN;
    return true;
}
