#pragma once
// Frames between nodes. A player or spectator is connected to one node; its
// game is refereed by one node, maybe another. The node a frame arrives at
// publishes it on the channel of the node that must act on it
// ("chess:relay:NODE"); every node subscribes to its own channel. The same
// way back: the referee's answers go to the channel of the node that holds
// the connection.
//
// Pub/sub delivers to whoever listens at that moment and keeps nothing: a
// message to a node that is down is lost, and publish() says so (nobody
// received it). What must survive a node is in the game store, not here.
//
// A message is a header line "GAME SEAT ORIGIN\n" and then the frame's bytes
// as they are on the wire. SEAT is 0 or 1 for a player, 2 for a spectator.
// A message that is not a frame's bytes but tells the receiver what to do
// (open, close...) names it after the origin: "GAME SEAT ORIGIN KIND\n",
// KIND a lower-case word.
#include <string>
#include <vector>

#include "cluster/redis_link.h"

struct RelayMessage {
    long long game = 0;
    int seat = 0;
    std::string origin;  // the node that sent it, where answers go
    std::string frame;   // header and payload, as on the wire
    std::string kind;    // empty for a frame's bytes
};

constexpr int RELAY_SPECTATOR = 2;
// The longest KIND.
constexpr size_t MAX_RELAY_KIND = 16;
// Larger messages are not ours: the protocol's frames are far smaller.
constexpr size_t MAX_RELAY_MESSAGE = 64 * 1024;

std::string encodeRelayMessage(const RelayMessage& message);
// The reverse, for messages read from Redis; false for anything malformed.
bool decodeRelayMessage(const std::string& bytes, RelayMessage& message);

// Publishes on the link's connection.
class RelayPublisher {
public:
    explicit RelayPublisher(RedisLink& link) : link_(link) {}
    // False when Redis cannot take it or no node `to` listens.
    bool publish(const std::string& to, const RelayMessage& message, std::string& error);

private:
    RedisLink& link_;
};

// A connection of its own, subscribed to one node's channel (a subscribed
// Redis connection takes no other command). Its descriptor can join an
// event loop; receive() reads what has arrived without waiting longer than asked.
class RelaySubscriber {
public:
    RelaySubscriber(RedisAddress address, std::string node);

    // Subscribes (again, after a lost connection); false with a message.
    bool subscribe(std::string& error);
    // Appends the messages that arrive within waitMs (0: only those already
    // there). False when the connection is lost: subscribe() again; messages
    // published meanwhile are gone. Malformed messages are skipped and counted.
    bool receive(std::vector<RelayMessage>& messages, int waitMs, std::string& error);
    // The connection's descriptor, -1 when not subscribed.
    int fd();
    int malformed() const { return malformed_; }

private:
    RedisLink link_;
    std::string channel_;
    bool subscribed_ = false;
    int malformed_ = 0;
};
