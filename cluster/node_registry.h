#pragma once
// The nodes of the cluster. Each node writes its key with a time to live
// and renews it (heartbeat) well within that time; a node that dies stops
// renewing and its key expires, so the living know it is gone within one
// time to live. Keys: "chess:node:NAME" (the node's game address) and the
// set "chess:nodes" of every name that registered.
#include <string>
#include <vector>

#include "cluster/redis_link.h"

struct ClusterNode {
    std::string name;
    std::string address;  // where players reach it, "HOST:PORT"
};

// Node names are what channels and keys are made of: letters, digits and
// ".-_", 1 to 64 of them.
bool validNodeName(const std::string& name);

class NodeRegistry {
public:
    // Renew with heartbeat() every ttlMs / 3 or more often.
    NodeRegistry(RedisLink& link, ClusterNode self, int ttlMs) : link_(link), self_(std::move(self)), ttlMs_(ttlMs) {}

    // Registers or renews this node.
    bool heartbeat(std::string& error);
    // The nodes whose keys are alive, by name; names whose keys expired are
    // taken out of the set on the way.
    bool liveNodes(std::vector<ClusterNode>& nodes, std::string& error);
    // Leaves at once (a clean stop), rather than after the time to live.
    bool leave(std::string& error);

private:
    RedisLink& link_;
    ClusterNode self_;
    int ttlMs_;
};
