/*
 * Matches players through one Redis list per pool, first come, first served. The pool name selects
 * the list, a single script call pops a partner or appends the caller, and an entry still in the
 * list can be withdrawn or counted.
 */
#include "cluster/pairing_queue.h"

#include <hiredis/hiredis.h>

namespace {

// Lua sees LPOP on an empty list as false, so the push runs only when nobody waits. The final
// false reaches the client as nil, which tells queued from paired.
constexpr const char* PAIR_OR_WAIT =
    "local other = redis.call('LPOP', KEYS[1])"
    " if other then return other end"
    " redis.call('RPUSH', KEYS[1], ARGV[1])"
    " return false";

std::string queueKey(const std::string& pool) { return "chess:waiting:" + pool; }

}  // namespace

std::string poolName(RuleSet rules, const TimeControl& timeControl) {
    return std::string(ruleSetName(rules)) + "/" + timeControlText(timeControl);
}

bool PairingQueue::pairOrWait(const std::string& pool, const std::string& entry, std::string& partner,
                              std::string& error) {
    partner.clear();
    RedisReply r = link_.command({"EVAL", PAIR_OR_WAIT, "1", queueKey(pool), entry});
    if (!r) {
        error = link_.error();
        return false;
    }
    partner = replyText(r.get());  // nil (queued) reads as empty
    return true;
}

bool PairingQueue::leave(const std::string& pool, const std::string& entry, bool& removed, std::string& error) {
    // Count 0 makes LREM delete every equal entry; it answers 0 when the entry was already popped.
    RedisReply r = link_.command({"LREM", queueKey(pool), "0", entry});
    if (!r) {
        error = link_.error();
        return false;
    }
    removed = r->type == REDIS_REPLY_INTEGER && r->integer > 0;
    return true;
}

bool PairingQueue::waiting(const std::string& pool, long long& count, std::string& error) {
    RedisReply r = link_.command({"LLEN", queueKey(pool)});
    if (!r || r->type != REDIS_REPLY_INTEGER) {
        error = r ? "an unexpected reply from Redis" : link_.error();
        return false;
    }
    count = r->integer;
    return true;
}
