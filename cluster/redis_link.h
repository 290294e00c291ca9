#pragma once
// One connection to the cluster's Redis, as every part of cluster/ uses it:
// a command is a list of byte strings (binary safe), a reply is owned by
// its caller, and a lost connection is opened again by the next command.
// Every failure leaves a message that names the Redis server and says what
// went wrong, for the node's log ("redis at 127.0.0.1:6379: Connection
// refused").
#include <memory>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

struct RedisAddress {
    std::string host;
    int port = 6379;
};

// Reads "redis://HOST:PORT" (the port may be left out: 6379). HOST is a name
// or an IPv4 address; no user, password, database or query. False with a
// message otherwise.
bool parseRedisUrl(const std::string& text, RedisAddress& address, std::string& error);

struct ReplyDeleter {
    void operator()(redisReply* reply) const;
};
using RedisReply = std::unique_ptr<redisReply, ReplyDeleter>;

class RedisLink {
public:
    // Connects on first use; each connect and each reply waits at most timeoutMs.
    explicit RedisLink(RedisAddress address, int timeoutMs = 1000);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    // One command; null when Redis cannot be reached or answers with an
    // error, with error() saying which.
    RedisReply command(const std::vector<std::string>& args);
    // The commands in one MULTI ... EXEC, sent together; the EXEC reply
    // (one element per command) or null.
    RedisReply transaction(const std::vector<std::vector<std::string>>& commands);

    const std::string& error() const { return error_; }
    // "redis at HOST:PORT", the start of every message.
    std::string where() const;
    const RedisAddress& address() const { return address_; }
    int timeoutMs() const { return timeoutMs_; }

    // The connected context for a subscriber's own reads; null when not connected.
    redisContext* context() { return connect() ? context_ : nullptr; }
    // Drops the connection after a failure, keeping error() as it is.
    void drop();

private:
    bool connect();
    bool append(const std::vector<std::string>& args);
    RedisReply read();
    RedisReply fail(const std::string& what);

    RedisAddress address_;
    int timeoutMs_;
    redisContext* context_ = nullptr;
    std::string error_;
};

// The text of a string or status reply; empty for anything else.
std::string replyText(const redisReply* reply);
