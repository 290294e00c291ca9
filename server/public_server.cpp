// The public server's loop. Each pass: wait for readiness (at most 50 ms),
// accept, read every ready connection frame by frame, pair the waiting
// players, every 100 ms sweep the timers (joins that never came, stalled
// frames, players away too long, finished games), then write what was queued
// to each connection and close what was marked for closing. A connection is only ever closed in
// that last step, so pointers to it stay valid for the whole pass.
#include "server/public_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/listener.h"
#include "server/live_publisher.h"
#include "server/log.h"

namespace {

constexpr int LISTEN_BACKLOG = 1024;  // bursts of players and load tests arrive together
constexpr int WAIT_MS = 50;
constexpr double SWEEP_SECONDS = 0.1;
constexpr int EVENTS_PER_WAIT = 256;
constexpr int ACCEPTS_PER_PASS = 256;
// Frames read from one connection per pass, so that one busy peer cannot
// keep the loop from the others.
constexpr int FRAMES_PER_PASS = 32;
constexpr double CHAT_WINDOW_SECONDS = 10.0;
// On shutdown, the time allowed to write the last frames.
constexpr int SHUTDOWN_FLUSH_MS = 1000;

constexpr uint64_t LISTENER_ID = 0;

double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

PublicServer::PublicServer(const ServerOptions& options, Archive* archive) : options_(options) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    shared_.archive = archive;
    shared_.verbose = options.verbose;
    shared_.reconnectWindow = options.reconnectWindow;
}

PublicServer::~PublicServer() {
    tables_.clear();
    for (auto& entry : connections_) close(entry.second->fd);
    if (listener_ >= 0) close(listener_);
    if (epoll_ >= 0) close(epoll_);
}

int PublicServer::run(const std::atomic<bool>& stop) {
    if (!listen()) return 1;
    while (!stop.load()) pass(WAIT_MS);
    shutDown();
    return 0;
}

bool PublicServer::listen() {
    listener_ = openListener(options_.port, LISTEN_BACKLOG);
    if (listener_ < 0) return false;
    fcntl(listener_, F_SETFL, fcntl(listener_, F_GETFL) | O_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = LISTENER_ID;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &ev);
    logLine(0, "listening on port %d", options_.port);
    return true;
}

void PublicServer::pass(int waitMs) {
    epoll_event events[EVENTS_PER_WAIT];
    const int n = epoll_wait(epoll_, events, EVENTS_PER_WAIT, waitMs);
    if (n < 0 && errno != EINTR) std::perror("epoll_wait");
    for (int k = 0; k < n; ++k) {
        if (events[k].data.u64 == LISTENER_ID) {
            acceptAll();
            continue;
        }
        auto it = connections_.find(long(events[k].data.u64));
        if (it == connections_.end()) continue;
        if (events[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) readFrom(*it->second);
    }
    pair();
    if (secondsBetween(lastSweep_, Clock::now()) >= SWEEP_SECONDS) sweep();
    reap();
    if (live_) live_->scan(tables_);
}

void PublicServer::acceptAll() {
    for (int k = 0; k < ACCEPTS_PER_PASS; ++k) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) std::perror("accept");
            return;
        }
        char address[INET_ADDRSTRLEN] = "0.0.0.0";
        inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
        const bool loopback = (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
        if (!admitAddress(address, loopback)) {
            close(fd);
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        adopt(fd, address, loopback);
    }
}

void PublicServer::adopt(int fd, const char* address, bool loopback) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto c = std::make_unique<Connection>();
    c->id = nextId_++;
    c->fd = fd;
    std::snprintf(c->address, sizeof c->address, "%s", address);
    c->loopback = loopback;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.u64 = uint64_t(c->id);
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
    ++perAddress_[c->address];
    if (options_.verbose) logLine(0, "connection from %s", address);
    connections_[c->id] = std::move(c);
}

bool PublicServer::admitAddress(const char* address, bool loopback) {
    if (int(connections_.size()) >= options_.maxConnections) {
        logLine(0, "connection limit %d reached, %s refused", options_.maxConnections, address);
        return false;
    }
    if (loopback && !options_.limitLoopback) return true;
    auto it = perAddress_.find(address);
    if (it != perAddress_.end() && it->second >= options_.maxPerAddress) {
        logLine(0, "%s already has %d connections, the limit per address: refused", address, it->second);
        return false;
    }
    return true;
}

void PublicServer::readFrom(Connection& c) {
    FrameReader& r = c.reader;
    for (int frames = 0; frames < FRAMES_PER_PASS && !c.closing;) {
        switch (r.pump(c.fd)) {
            case FrameReader::PENDING:
                return;
            case FrameReader::CLOSED:
                return drop(c, "disconnected");
            case FrameReader::HEADER_READY:
                if (!admit(c) || c.closing) return;
                if (!r.payloadDone()) break;
                [[fallthrough]];
            case FrameReader::FRAME_READY:
                dispatch(c);
                r.reset();
                ++frames;
                break;
        }
    }
}

// What a connection may send depends on its role. False when the frame is
// refused (the connection is then closed) or ended the connection.
bool PublicServer::admit(Connection& c) {
    FrameReader& r = c.reader;
    const int type = r.type(), len = r.length();
    if (c.role == Connection::PLAYING) {
        Table* t = tableOf(c);
        if (!t) {
            drop(c, "lost its game");
            return false;
        }
        switch (type) {
            case CH_GAMES:
            case CH_RESUME:
            case CH_WATCH:
                r.keep(0);
                return true;
            case CH_JOIN:
                r.keep(len <= MAX_JOIN_NAME ? len : 0);
                return true;
        }
        switch (t->referee().admit(c.seat, r)) {
            case Referee::Admit::READ_PAYLOAD:
                return true;
            case Referee::Admit::KICK:
                drop(c, "sent a request of the wrong length");
                return false;
            case Referee::Admit::QUIT:
                t->quit(c.seat);
                return false;
        }
        return false;
    }
    if (type == CH_QUIT) {
        drop(c, "quit");
        return false;
    }
    if (c.role == Connection::NEW) {
        // What a first frame may be, and its length.
        const bool fits = (type == CH_JOIN && len > 0 && len <= MAX_JOIN_NAME) ||
                          (type == CH_RESUME && len == SESSION_TOKEN_SIZE) ||
                          (type == CH_WATCH && (len == 0 || len == 4)) ||
                          ((type == CH_GAMES || type == CH_HELLO) && len == 0) || type == CH_PING;
        if (!fits) {
            refuse(c, "not a join, resume, watch or games request");
            return false;
        }
        r.keep(type == CH_PING ? MESSAGE_BUFFER_SIZE : len);
        return true;
    }
    // Waiting or watching: pings are answered, a watcher's move refused, the rest skipped.
    r.keep(type == CH_PING ? MESSAGE_BUFFER_SIZE : 0);
    return true;
}

void PublicServer::dispatch(Connection& c) {
    const FrameReader& r = c.reader;
    const int type = r.type();
    if (type == CH_GAMES) return answerGames(c);
    if (type == CH_PING && c.role != Connection::PLAYING && r.length() >= 0) {
        if (!c.queue(CH_PING, r.payload(), r.kept())) c.closing = true;
        return;
    }
    switch (c.role) {
        case Connection::NEW:
            if (type == CH_JOIN) return join(c);
            if (type == CH_RESUME) return resume(c);
            if (type == CH_WATCH) return watch(c);
            if (type == CH_HELLO) c.speaksExtensions = true;
            return;
        case Connection::QUEUED:
            if (type == CH_HELLO) c.speaksExtensions = true;
            return;
        case Connection::WATCHING:
            if (type == CH_MOVE) {
                const unsigned char refused = 0;
                c.queue(CH_MOVE, &refused, 1);
            }
            return;
        case Connection::PLAYING:
            if (Table* t = tableOf(c)) dispatchPlaying(c, *t);
            return;
    }
}

void PublicServer::dispatchPlaying(Connection& c, Table& t) {
    const FrameReader& r = c.reader;
    switch (r.type()) {
        case CH_RESUME:
        case CH_WATCH:
            return;
        case CH_JOIN:
            // After a game, a join is a request for a new opponent.
            if (t.running() || r.kept() <= 0) return;
            t.leave(c.seat);
            return join(c);
        case CH_TEXT:
            if (!chatAllowed(c)) return;
            break;
    }
    t.referee().handle(c.seat, r);
    if (r.type() == CH_HELLO) t.helloFrom(c.seat);
}

bool PublicServer::chatAllowed(Connection& c) {
    const Clock::time_point now = Clock::now();
    while (!c.chat.empty() && secondsBetween(c.chat.front(), now) > CHAT_WINDOW_SECONDS) c.chat.pop_front();
    if (int(c.chat.size()) < options_.chatLines) {
        c.chat.push_back(now);
        return true;
    }
    logLine(c.game, "%s sends more than %d chat lines in 10 s: line dropped", c.name.c_str(), options_.chatLines);
    char notice[96];
    std::snprintf(notice, sizeof notice, "chat limit: %d lines per 10 seconds", options_.chatLines);
    c.queue(CH_TEXT, notice, int(std::strlen(notice)));
    return false;
}

void PublicServer::join(Connection& c) {
    const FrameReader& r = c.reader;
    c.name.assign(reinterpret_cast<const char*>(r.payload()), size_t(r.kept()));
    c.role = Connection::QUEUED;
    queue_.push_back(c.id);
    logLine(0, "%s joins from %s", c.name.c_str(), c.address);
}

void PublicServer::resume(Connection& c) {
    const SessionToken token = [&] {
        SessionToken t{};
        std::memcpy(t.data(), c.reader.payload(), t.size());
        return t;
    }();
    auto it = shared_.tokens.find(tokenKey(token));
    auto table = it == shared_.tokens.end() ? tables_.end() : tables_.find(it->second.game);
    if (table == tables_.end() || !table->second->running()) {
        static const char notice[] = "unknown or expired session";
        c.queue(CH_TEXT, notice, int(sizeof notice - 1));
        return refuse(c, "unknown or expired session token");
    }
    table->second->resume(it->second.seat, &c);
}

void PublicServer::watch(Connection& c) {
    const FrameReader& r = c.reader;
    auto it = tables_.end();
    if (r.kept() == 4) {
        it = tables_.find(decodeInt32(r.payload()));
    } else if (!tables_.empty()) {
        it = std::prev(tables_.end());  // numbers grow: the last started
    }
    if (it == tables_.end()) {
        static const char notice[] = "no such game to watch";
        c.queue(CH_TEXT, notice, int(sizeof notice - 1));
        c.queue(CH_QUIT, nullptr, 0);
        return refuse(c, "asked to watch a game that is not running");
    }
    c.speaksExtensions = true;
    it->second->addWatcher(&c);
}

// One line per running game: number, white, black and moves, by tabs.
void PublicServer::answerGames(Connection& c) {
    std::string list;
    for (const auto& entry : tables_)
        if (entry.second->running()) list += entry.second->listing();
    if (!c.queue(CH_GAMES, list.data(), int(list.size()))) c.closing = true;
}

void PublicServer::refuse(Connection& c, const char* why) {
    const FrameReader& r = c.reader;
    logLine(c.game, "refused %s: %s (type %d, length %d)", c.address, why, r.type(), r.length());
    detach(c);
    c.closing = true;
}

void PublicServer::drop(Connection& c, const char* why) {
    if (c.closing) return;
    if (c.role == Connection::PLAYING)
        logLine(c.game, "%s %s", c.name.c_str(), why);
    else if (options_.verbose || c.role != Connection::NEW)
        logLine(c.game, "connection from %s %s", c.address, why);
    detach(c);
    c.closing = true;
}

// Takes the connection out of the queue, its game or the watchers.
void PublicServer::detach(Connection& c) {
    switch (c.role) {
        case Connection::NEW:
            return;
        case Connection::QUEUED:
            c.role = Connection::NEW;  // the queue skips it when pairing
            return;
        case Connection::PLAYING: {
            Table* t = tableOf(c);
            const int seat = c.seat;
            if (t) {
                t->seatLost(seat);
            }
            c.role = Connection::NEW;
            return;
        }
        case Connection::WATCHING:
            if (Table* t = tableOf(c)) t->removeWatcher(&c);
            c.role = Connection::NEW;
            return;
    }
}

Table* PublicServer::tableOf(const Connection& c) {
    auto it = tables_.find(c.game);
    return it == tables_.end() ? nullptr : it->second.get();
}

void PublicServer::pair() {
    Connection* waiting = nullptr;
    std::deque<long> left;
    while (!queue_.empty()) {
        const long id = queue_.front();
        queue_.pop_front();
        auto it = connections_.find(id);
        if (it == connections_.end()) continue;
        Connection* c = it->second.get();
        if (c->role != Connection::QUEUED || c->closing) continue;
        if (!waiting) {
            waiting = c;
            continue;
        }
        const int number = nextGame_++;
        auto table = std::make_unique<Table>(number, waiting, c, shared_, options_.automaticDraws);
        Table& t = *table;
        tables_[number] = std::move(table);
        t.start();
        waiting = nullptr;
    }
    if (waiting) queue_.push_back(waiting->id);
}

void PublicServer::sweep() {
    const Clock::time_point now = Clock::now();
    lastSweep_ = now;
    for (auto& entry : connections_) {
        Connection& c = *entry.second;
        if (c.closing) continue;
        if (c.role == Connection::NEW && secondsBetween(c.connectedAt, now) > options_.joinTimeout) {
            logLine(0, "%s has not joined within %.0f s, connection closed", c.address, options_.joinTimeout);
            drop(c, "never joined");
        } else if (c.reader.stalled(c.fd, STALL_SECONDS)) {
            drop(c, "stalled in the middle of a message");
        }
    }
    for (auto it = tables_.begin(); it != tables_.end();) {
        Table& t = *it->second;
        t.checkAway(now);
        if (!t.finished()) {
            ++it;
            continue;
        }
        t.letWatchersGo("game " + std::to_string(t.number()) + " has ended");
        logLine(t.number(), "both players have left: the table is cleared");
        it = tables_.erase(it);
    }
}

void PublicServer::watchWrites(Connection& c) {
    c.writeWatched = !c.out.empty();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | (c.out.empty() ? 0u : uint32_t(EPOLLOUT));
    ev.data.u64 = uint64_t(c.id);
    epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev);
}

void PublicServer::reap() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        Connection& c = *it->second;
        if (!c.closing && !c.out.empty() && !c.flush()) drop(c, "failed while being written to");
        if (!c.closing && c.writeWatched != !c.out.empty()) watchWrites(c);
        if (!c.closing) {
            ++it;
            continue;
        }
        detach(c);
        c.flush();  // a last notice (CH_QUIT, a refusal) where the socket takes it
        epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
        shutdown(c.fd, SHUT_RDWR);
        close(c.fd);
        auto count = perAddress_.find(c.address);
        if (count != perAddress_.end() && --count->second <= 0) perAddress_.erase(count);
        it = connections_.erase(it);
    }
}

void PublicServer::shutDown() {
    logLine(0, "shutting down: %zu games, %zu connections", tables_.size(), connections_.size());
    if (listener_ >= 0) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
        close(listener_);
        listener_ = -1;
    }
    for (auto& entry : tables_) entry.second->shutDown();
    static const char notice[] = "the server is shutting down";
    for (auto& entry : connections_) {
        Connection& c = *entry.second;
        if (c.role == Connection::QUEUED) {
            c.queue(CH_TEXT, notice, int(sizeof notice - 1));
            c.queue(CH_QUIT, nullptr, 0);
        }
    }
    // The last frames go out while the sockets take them, for a second at most.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(SHUTDOWN_FLUSH_MS);
    for (;;) {
        std::vector<pollfd> pending;
        for (auto& entry : connections_) {
            Connection& c = *entry.second;
            if (!c.out.empty() && c.flush() && !c.out.empty()) pending.push_back({c.fd, POLLOUT, 0});
        }
        const long left = long(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        if (pending.empty() || left <= 0) break;
        poll(pending.data(), nfds_t(pending.size()), int(left));
    }
    for (auto& entry : connections_) {
        shutdown(entry.second->fd, SHUT_RDWR);
        close(entry.second->fd);
    }
    connections_.clear();
    tables_.clear();
    if (live_) live_->scan(tables_);
    logLine(0, "stopped");
}
