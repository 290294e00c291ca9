/*
 * Keeps track of live nodes with one expiring key per node and a set of names that does not
 * expire. A heartbeat writes both and leaving deletes both, while the listing reads the set, looks
 * up each name's key and drops the names whose key is gone. The set is therefore only a list of
 * candidates; the key decides.
 */
#include "cluster/node_registry.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cctype>

namespace {

std::string nodeKey(const std::string& name) { return "chess:node:" + name; }

}  // namespace

bool validNodeName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters because isalnum is undefined for the negative values a plain char can
        // hold.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

bool NodeRegistry::heartbeat(std::string& error) {
    // SADD is repeated on each renewal because liveNodes removes a name once its key has expired;
    // a node that was only slow rejoins the set here.
    RedisReply r = link_.transaction({{"SET", nodeKey(self_.name), self_.address, "PX", std::to_string(ttlMs_)},
                                      {"SADD", "chess:nodes", self_.name}});
    if (!r) error = link_.error();
    return bool(r);
}

bool NodeRegistry::liveNodes(std::vector<ClusterNode>& nodes, std::string& error) {
    nodes.clear();
    RedisReply names = link_.command({"SORT", "chess:nodes", "ALPHA"});
    if (!names || names->type != REDIS_REPLY_ARRAY) {
        error = names ? "an unexpected reply from Redis" : link_.error();
        return false;
    }
    // MGET needs at least one key, so an empty set ends here as a success.
    if (names->elements == 0) return true;
    std::vector<std::string> get = {"MGET"};
    for (size_t i = 0; i < names->elements; ++i) get.push_back(nodeKey(replyText(names->element[i])));
    RedisReply addresses = link_.command(get);
    if (!addresses || addresses->type != REDIS_REPLY_ARRAY || addresses->elements != names->elements) {
        error = addresses ? "an unexpected reply from Redis" : link_.error();
        return false;
    }
    // MGET answers in the order of its keys, with nil for a missing one, so index i is the same
    // node in both replies.
    for (size_t i = 0; i < names->elements; ++i) {
        const std::string name = replyText(names->element[i]);
        if (addresses->element[i]->type == REDIS_REPLY_STRING)
            nodes.push_back({name, replyText(addresses->element[i])});
        else
            link_.command({"SREM", "chess:nodes", name});  // expired: the node is gone
    }
    return true;
}

bool NodeRegistry::leave(std::string& error) {
    RedisReply r = link_.transaction({{"DEL", nodeKey(self_.name)}, {"SREM", "chess:nodes", self_.name}});
    if (!r) error = link_.error();
    return bool(r);
}
