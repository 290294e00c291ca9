/*
 * Packs frames into messages with a text header, publishes them on Redis channels and reads them
 * back from a subscription. Encoding and decoding mirror each other, and decoding checks the whole
 * header before it writes to the output. The publisher borrows a link for ordinary commands, while
 * the subscriber owns one, which subscribe() must set up before fd() or receive() can work. When
 * reading fails, the subscriber drops its link and counts as unsubscribed until subscribe()
 * succeeds again.
 */
#include "cluster/frame_relay.h"

#include <hiredis/hiredis.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>

#include "cluster/node_registry.h"

namespace {

std::string channelOf(const std::string& node) { return "chess:relay:" + node; }

// The longest game number, in digits.
constexpr size_t MAX_GAME_DIGITS = 18;

}  // namespace

std::string encodeRelayMessage(const RelayMessage& m) {
    // The extra blank goes in only with a kind, because the decoder takes a third blank as the
    // promise of one.
    return std::to_string(m.game) + " " + std::to_string(m.seat) + " " + m.origin + (m.kind.empty() ? "" : " ") +
           m.kind + "\n" + m.frame;
}

bool decodeRelayMessage(const std::string& bytes, RelayMessage& m) {
    if (bytes.size() > MAX_RELAY_MESSAGE) return false;
    // Only the first newline ends the header; the frame is raw bytes and may hold more of them.
    const size_t end = bytes.find('\n');
    if (end == std::string::npos) return false;
    const std::string header = bytes.substr(0, end);
    const size_t first = header.find(' ');
    // The guard matters because npos + 1 wraps to 0, which would start the search over from the
    // beginning.
    const size_t second = first == std::string::npos ? first : header.find(' ', first + 1);
    if (second == std::string::npos) return false;
    const std::string game = header.substr(0, first);
    const std::string seat = header.substr(first + 1, second - first - 1);
    const size_t third = header.find(' ', second + 1);
    const std::string origin = header.substr(second + 1, third == std::string::npos ? third : third - second - 1);
    const std::string kind = third == std::string::npos ? "" : header.substr(third + 1);
    if (third != std::string::npos && (kind.empty() || kind.size() > MAX_RELAY_KIND)) return false;
    for (char c : kind)
        if (c < 'a' || c > 'z') return false;
    // Eighteen digits fit a long long, so the conversion below cannot overflow. Refusing a leading
    // zero also refuses game 0.
    if (game.empty() || game.size() > MAX_GAME_DIGITS || game[0] == '0') return false;
    for (char c : game)
        if (c < '0' || c > '9') return false;
    if (seat.size() != 1 || seat[0] < '0' || seat[0] > '0' + RELAY_SPECTATOR) return false;
    if (!validNodeName(origin)) return false;
    m.game = std::strtoll(game.c_str(), nullptr, 10);
    m.seat = seat[0] - '0';
    m.origin = origin;
    m.kind = kind;
    m.frame = bytes.substr(end + 1);
    return true;
}

bool RelayPublisher::publish(const std::string& to, const RelayMessage& message, std::string& error) {
    RedisReply r = link_.command({"PUBLISH", channelOf(to), encodeRelayMessage(message)});
    if (!r) {
        error = link_.error();
        return false;
    }
    // PUBLISH answers with the number of subscribers reached, so 0 means nobody got the message.
    if (r->type != REDIS_REPLY_INTEGER || r->integer == 0) {
        error = "node " + to + " does not listen for frames";
        return false;
    }
    return true;
}

RelaySubscriber::RelaySubscriber(RedisAddress address, std::string node)
    : link_(std::move(address)), channel_(channelOf(node)) {}

bool RelaySubscriber::subscribe(std::string& error) {
    subscribed_ = false;
    link_.drop();
    RedisReply r = link_.command({"SUBSCRIBE", channel_});
    if (!r) {
        error = link_.error();
        return false;
    }
    subscribed_ = true;
    return true;
}

int RelaySubscriber::fd() {
    redisContext* c = subscribed_ ? link_.context() : nullptr;
    return c ? c->fd : -1;
}

bool RelaySubscriber::receive(std::vector<RelayMessage>& messages, int waitMs, std::string& error) {
    redisContext* c = subscribed_ ? link_.context() : nullptr;
    if (!c) {
        error = link_.where() + ": not subscribed";
        return false;
    }
    // The reason arrives as a string, so text from c->errstr is copied before the link is dropped.
    const auto lost = [&](const std::string& why) {
        error = link_.where() + ": " + why;
        subscribed_ = false;
        link_.drop();
        return false;
    };
    // Replies already buffered are drained before each poll, since the socket does not signal
    // bytes that were read earlier. Only the first poll may wait for waitMs; later ones just
    // collect what is there.
    for (bool waited = false;;) {
        void* raw = nullptr;
        if (redisGetReplyFromReader(c, &raw) != REDIS_OK) return lost("a damaged reply");
        if (raw) {
            RedisReply reply(static_cast<redisReply*>(raw));
            // ["message", channel, payload]
            RelayMessage m;
            if (reply->type == REDIS_REPLY_ARRAY && reply->elements == 3 &&
                replyText(reply->element[0]) == "message" && reply->element[2]->type == REDIS_REPLY_STRING &&
                decodeRelayMessage(replyText(reply->element[2]), m))
                messages.push_back(std::move(m));
            else
                ++malformed_;
            continue;
        }
        pollfd p{c->fd, POLLIN, 0};
        const int ready = poll(&p, 1, waited ? 0 : waitMs);
        // A signal that interrupts the wait counts as nothing having arrived, not as a lost
        // connection.
        if (ready < 0 && errno != EINTR) return lost("cannot wait for messages");
        if (ready <= 0) return true;
        waited = true;
        if (redisBufferRead(c) != REDIS_OK) return lost(c->errstr[0] ? c->errstr : "connection lost");
    }
}
