#pragma once
// Taking over a game whose referee died, on the cluster thread's side: the
// game is claimed in the store (one script: two nodes never both take it)
// and then read back whole, as the event loop rebuilds it.
#include <string>

#include "server/cluster_member.h"

class GameStore;

enum class TakeOverResult { TAKEN, ELSEWHERE, GONE };

// Claims store game `number` for `node` and loads it into `game`. ELSEWHERE
// when its referee still runs (`why` and game.referee name it), GONE when it ended or is not
// there (`why` says why); false when Redis failed (`why` has the message).
bool takeOverGame(GameStore& store, const std::string& node, long long number, ClusterGame& game,
                  TakeOverResult& result, std::string& why);
