/*
 * Wraps one blocking hiredis connection that opens on demand. A call connects if needed, places
 * its commands in hiredis's output buffer, then reads one reply per command. Transport failures go
 * through fail, which records the message and drops the connection so that the next call
 * reconnects; an error reply from Redis leaves the connection open. Replies arrive strictly in
 * order, so each one owed must be read before the next command.
 */
#include "cluster/redis_link.h"

#include <hiredis/hiredis.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

timeval toTimeval(int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    // tv_usec must stay below one million: 1500 ms becomes 1 s and 500000 us.
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

// Host names and IPv4 addresses: letters, digits, dots and dashes.
bool plainHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    return true;
}

}  // namespace

bool parseRedisUrl(const std::string& text, RedisAddress& address, std::string& error) {
    const std::string scheme = "redis://";
    // The message is set up front so that each early return already carries it; success clears it.
    error = "a Redis URL is redis://HOST:PORT, not \"" + text + "\"";
    if (text.compare(0, scheme.size(), scheme) != 0) return false;
    std::string rest = text.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    RedisAddress out;
    const size_t colon = rest.find(':');
    out.host = rest.substr(0, colon);
    if (!plainHost(out.host)) return false;
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(port.c_str(), &end, 10);
        // errno catches numbers too large for long, and *end catches trailing text such as
        // "6379/0".
        if (port.empty() || errno != 0 || *end != '\0' || value < 1 || value > 65535 || port[0] == '+' ||
            port[0] == '-')
            return false;
        out.port = int(value);
    }
    address = out;
    error.clear();
    return true;
}

void ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

std::string replyText(const redisReply* reply) {
    if (!reply || (reply->type != REDIS_REPLY_STRING && reply->type != REDIS_REPLY_STATUS)) return "";
    // Built with the length, so a value containing zero bytes is not cut short.
    return std::string(reply->str, reply->len);
}

RedisLink::RedisLink(RedisAddress address, int timeoutMs) : address_(std::move(address)), timeoutMs_(timeoutMs) {}

RedisLink::~RedisLink() { drop(); }

std::string RedisLink::where() const { return "redis at " + address_.host + ":" + std::to_string(address_.port); }

void RedisLink::drop() {
    if (context_) redisFree(context_);
    context_ = nullptr;
}

bool RedisLink::connect() {
    if (context_ && context_->err == 0) return true;
    drop();
    context_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, toTimeval(timeoutMs_));
    if (!context_ || context_->err) {
        // The text is copied before drop, because errstr lives inside the context that drop frees.
        error_ = where() + ": " + (context_ ? context_->errstr : "out of memory");
        drop();
        return false;
    }
    // The timeout given at connect covers connecting; this one bounds later reads and writes.
    redisSetTimeout(context_, toTimeval(timeoutMs_));
    redisEnableKeepAlive(context_);
    return true;
}

RedisReply RedisLink::fail(const std::string& what) {
    error_ = where() + ": " + what;
    drop();
    return nullptr;
}

bool RedisLink::append(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    // hiredis formats the arguments into its own buffer during this call, so the local pointers
    // need not outlive it. Nothing is sent until a reply is read.
    return redisAppendCommandArgv(context_, int(argv.size()), argv.data(), lengths.data()) == REDIS_OK;
}

RedisReply RedisLink::read() {
    void* raw = nullptr;
    // A null result leaves context_ null as well, unlike the error reply below; transaction relies
    // on that difference.
    if (redisGetReply(context_, &raw) != REDIS_OK || !raw) return fail(context_->errstr[0] ? context_->errstr : "no reply");
    RedisReply reply(static_cast<redisReply*>(raw));
    if (reply->type == REDIS_REPLY_ERROR) {
        // The connection is fine: only this command failed.
        error_ = where() + ": " + std::string(reply->str, reply->len);
        return nullptr;
    }
    return reply;
}

RedisReply RedisLink::command(const std::vector<std::string>& args) {
    if (!connect()) return nullptr;
    if (!append(args)) return fail("cannot send the command");
    return read();
}

RedisReply RedisLink::transaction(const std::vector<std::vector<std::string>>& commands) {
    if (!connect()) return nullptr;
    bool sent = append({"MULTI"});
    for (const auto& c : commands) sent = sent && append(c);
    sent = sent && append({"EXEC"});
    if (!sent) return fail("cannot send the commands");
    // MULTI's OK and one QUEUED per command come before EXEC's array; the
    // first error is the one reported.
    std::string firstError;
    // Runs once more than there are commands, to include MULTI's reply: two commands mean three
    // replies here, then EXEC's. Reading goes on after an error reply, since an unread one would
    // be taken for the next command's answer.
    for (size_t i = 0; i <= commands.size(); ++i) {
        if (read()) continue;
        if (!context_) return nullptr;  // the connection is gone
        if (firstError.empty()) firstError = error_;
    }
    RedisReply exec = read();
    // A command refused while queueing makes EXEC fail too, and that read overwrites error_, so
    // the original cause is put back.
    if (!firstError.empty()) {
        error_ = firstError;
        return nullptr;
    }
    if (exec && exec->type != REDIS_REPLY_ARRAY) {
        error_ = where() + ": the transaction was not run";
        return nullptr;
    }
    return exec;
}
