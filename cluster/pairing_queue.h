#pragma once
// The players waiting for a partner, shared by every node. Players only
// meet players of the same pool: the same rules and time control
// (poolName). One step pairs or queues, atomically across the cluster (a
// script in Redis): a player either takes the longest-waiting player of its
// pool or, when none waits, becomes the one who waits. Two nodes can never
// take the same waiting player.
//
// A queue entry is whatever the node needs to find its player again
// ("NODE/CONNECTION"); entries must be unique while they wait.
#include <string>

#include "chess/rule_set.h"
#include "clock/time_control.h"
#include "cluster/redis_link.h"

// "classic/none", "standard/5+3": the key part of a pool.
std::string poolName(RuleSet rules, const TimeControl& timeControl);

class PairingQueue {
public:
    explicit PairingQueue(RedisLink& link) : link_(link) {}

    // `partner` gets the entry of the player taken from the queue, or stays
    // empty when `entry` was queued to wait.
    bool pairOrWait(const std::string& pool, const std::string& entry, std::string& partner, std::string& error);
    // Takes a waiting entry out (its player left); `removed` tells whether it was still there.
    bool leave(const std::string& pool, const std::string& entry, bool& removed, std::string& error);
    // How many wait in the pool.
    bool waiting(const std::string& pool, long long& count, std::string& error);

private:
    RedisLink& link_;
};
