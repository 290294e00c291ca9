// The public server's loop. Each pass: wait for readiness (at most 50 ms, or
// until the next deadline), accept, read every ready connection frame by
// frame, pair the waiting players, act on the deadlines that are due (joins
// that never came, stalled frames, lists waiting their turn, players away too
// long, flags), write what was queued to each connection touched in the pass
// and close what was marked for closing, then settle the games something
// happened to (clear the finished ones, set their deadlines, tell the web
// site). Nothing in a pass walks all connections or all games: a pass costs
// what happened in it, so ten thousand idle connections cost nothing. A
// connection is only ever closed in the write step, so pointers to it stay
// valid for the whole pass.
#include "server/public_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/listener.h"
#include "net/peertext.h"
#include "server/archive_writer.h"
#include "server/cluster_member.h"
#include "server/live_publisher.h"
#include "server/log.h"

namespace {

constexpr int LISTEN_BACKLOG = 1024;  // bursts of players and load tests arrive together
constexpr int WAIT_MS = 50;
// A list request that did not fit in its asker's queue is tried again this often.
constexpr Millis RETRY_MS = 100;
constexpr int EVENTS_PER_WAIT = 256;
constexpr int ACCEPTS_PER_PASS = 256;
// Frames read from one connection per pass, so that one busy peer cannot
// keep the loop from the others.
constexpr int FRAMES_PER_PASS = 32;
constexpr double CHAT_WINDOW_SECONDS = 10.0;
// CH_GAMES is answered at most this often per connection; a request that
// comes sooner waits (only the latest one) and is answered when its turn comes.
constexpr double GAMES_INTERVAL_SECONDS = 0.25;
// Failed resumes allowed per address in a window: enough for a player who
// mistypes nothing (a token is sent by the program), far too few to guess one.
constexpr int FAILED_RESUMES = 10;
constexpr double FAILED_RESUME_WINDOW_SECONDS = 60.0;
// Repeated refusals are counted and summed up in the log this often.
constexpr double REFUSAL_SUMMARY_SECONDS = 10.0;
// Games in one CH_GAMES reply, and its bytes: a line is about 150 bytes at
// most, so nearly always 100 games; fewer when names with escapes make their
// lines long. A page always fits in what a connection may have queued.
constexpr int GAMES_PAGE = 100;
constexpr size_t GAMES_PAGE_BYTES = 15 * 1024;
// On shutdown, the time allowed to write the last frames.
constexpr int SHUTDOWN_FLUSH_MS = 1000;

constexpr uint64_t LISTENER_ID = 0;
// A connection's id: a serial number never reused, above its descriptor.
constexpr int DESCRIPTOR_BITS = 24;
constexpr long DESCRIPTOR_MASK = (1L << DESCRIPTOR_BITS) - 1;

// What a deadline of the loop is for; the key's id is a connection's, or a game's number.
enum Deadline { STALL_CHECK, GAMES_TURN, AWAY_ENDS, FLAG_FALLS };

double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

Millis steadyMillis(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

Millis millisOf(double seconds) { return Millis(seconds * 1000.0); }

}  // namespace

PublicServer::PublicServer(const ServerOptions& options, GameArchive* archive, const TimeSource& time)
    : options_(options), failedResumes_(FAILED_RESUMES, FAILED_RESUME_WINDOW_SECONDS) {
    shared_.timeSource = &time;
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (archive) archiveWriter_ = std::make_unique<ArchiveWriter>(*archive);
    shared_.archive = archiveWriter_.get();
    shared_.verbose = options.verbose;
    shared_.reconnectWindow = options.reconnectWindow;
    shared_.maxDeserted = options.maxDesertedGames;
}

PublicServer::~PublicServer() {
    tables_.clear();
    archiveWriter_.reset();  // what is queued is written or spooled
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
    const Millis untilDeadline = timers_.untilNext(steadyMillis(Clock::now()));
    if (untilDeadline >= 0 && untilDeadline < waitMs) waitMs = int(untilDeadline);
    const Millis joinDue = nextJoinDue();
    if (joinDue >= 0) {
        const Millis untilJoin = std::max<Millis>(joinDue - steadyMillis(Clock::now()), 0);
        if (untilJoin < waitMs) waitMs = int(untilJoin);
    }
    const Millis untilFlag = flags_.untilNext(shared_.timeSource->now());
    if (untilFlag >= 0 && untilFlag + 1 < waitMs) waitMs = int(untilFlag + 1);
    if (!readAgain_.empty()) waitMs = 0;
    epoll_event events[EVENTS_PER_WAIT];
    const int n = epoll_wait(epoll_, events, EVENTS_PER_WAIT, waitMs);
    pages_.clear();
    if (n < 0 && errno != EINTR) std::perror("epoll_wait");
    std::vector<long> again;
    again.swap(readAgain_);
    for (long id : again) {
        Connection* c = connection(id);
        if (!c || c->closing) continue;
        c->touch();
        readFrom(*c);
    }
    bool relayReady = false;
    for (int k = 0; k < n; ++k) {
        if (events[k].data.u64 == LISTENER_ID) {
            acceptAll();
            continue;
        }
        if (events[k].data.u64 == CLUSTER_ID) {
            takeOverGames();
            continue;
        }
        if (events[k].data.u64 == RELAY_EVENTS_ID) {
            relayReady = true;
            continue;
        }
        Connection* c = connection(long(events[k].data.u64));
        if (!c) continue;
        c->touch();
        if (events[k].events & EPOLLOUT) c->writeDue = true;
        if (events[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) readFrom(*c);
    }
    if (relay_) clusterPass(relayReady);
    pair();
    expireTimers();
    reap();
    settleTables();
    reap();  // the watchers of the games cleared
    if (relay_) clusterHandOvers();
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

Connection* PublicServer::adopt(int fd, const char* address, bool loopback) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto c = std::make_unique<Connection>();
    c->id = nextSerial_++ << DESCRIPTOR_BITS | fd;
    c->fd = fd;
    std::snprintf(c->address, sizeof c->address, "%s", address);
    c->loopback = loopback;
    c->touchList = &touched_;
    c->reader.readAhead();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.u64 = uint64_t(c->id);
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
    shared_.addresses.add(c->address);
    if (options_.verbose) logLine(0, "connection from %s", address);
    joinsDue_.push_back(c->id);
    if (size_t(fd) >= byDescriptor_.size()) byDescriptor_.resize(size_t(fd) + 1, nullptr);
    byDescriptor_[size_t(fd)] = c.get();
    Connection* adopted = c.get();
    connections_[c->id] = std::move(c);
    return adopted;
}

bool PublicServer::admitAddress(const char* address, bool loopback) {
    if (int(connections_.size()) >= options_.maxConnections) {
        refusals_.refused(0, address, "the connection limit is reached", "limit " + std::to_string(options_.maxConnections));
        return false;
    }
    if (loopback && !options_.limitLoopback) return true;
    const int held = shared_.addresses.of(address);
    if (held >= options_.maxPerAddress) {
        refusals_.refused(0, address, "the limit per address is reached",
                          std::to_string(held) + " connections or deserted seats");
        return false;
    }
    return true;
}

// A connection left in the middle of a frame gets a deadline to finish it.
void PublicServer::readFrom(Connection& c) {
    readFrames(c);
    // Frames read ahead past this pass's share wait in the reader, not the socket.
    if (!c.closing && c.reader.hasBuffered()) readAgain_.push_back(c.id);
    if (!c.closing && c.reader.midFrame())
        timers_.scheduleBy({STALL_CHECK, c.id}, steadyMillis(Clock::now()) + millisOf(STALL_SECONDS) + 1);
}

void PublicServer::readFrames(Connection& c) {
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
                r.keep(GAMES_REQUEST_SIZE);
                return true;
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
                tableChanged(t->number());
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
                          (type == CH_GAMES && (len == 0 || len == GAMES_REQUEST_SIZE)) ||
                          (type == CH_HELLO && (len == 0 || len == FEATURES_PAYLOAD_SIZE)) ||
                          (type == CH_CLOCK && len == CLOCK_CONTROL_SIZE) ||
                          (type == CH_RULES && len == RULES_PAYLOAD_SIZE) || type == CH_PING;
        if (!fits) {
            refuse(c, "not a join, resume, watch or games request");
            return false;
        }
        r.keep(type == CH_PING ? MESSAGE_BUFFER_SIZE : len);
        return true;
    }
    // Waiting or watching: pings and lists are answered, a watcher's move
    // refused, a waiting player's hello and choice of time control and rules
    // kept, the rest skipped.
    const bool choice = c.role == Connection::QUEUED && ((type == CH_HELLO && len == FEATURES_PAYLOAD_SIZE) ||
                                                         (type == CH_CLOCK && len == CLOCK_CONTROL_SIZE) ||
                                                         (type == CH_RULES && len == RULES_PAYLOAD_SIZE));
    r.keep(type == CH_PING ? MESSAGE_BUFFER_SIZE : type == CH_GAMES ? GAMES_REQUEST_SIZE : choice ? len : 0);
    return true;
}

void PublicServer::dispatch(Connection& c) {
    const FrameReader& r = c.reader;
    const int type = r.type();
    if (type == CH_GAMES) return askGames(c);
    if (type == CH_PING && c.role != Connection::PLAYING && r.length() >= 0) {
        c.queue(CH_PING, r.payload(), r.kept());
        return;
    }
    switch (c.role) {
        case Connection::NEW:
            if (type == CH_JOIN) return join(c);
            if (type == CH_RESUME) return resume(c);
            if (type == CH_WATCH) return watch(c);
            if (type == CH_HELLO) return hello(c);
            if (type == CH_CLOCK) return chooseTimeControl(c);
            if (type == CH_RULES) return chooseRules(c);
            return;
        case Connection::QUEUED:
            if (type == CH_HELLO) hello(c);
            if (type == CH_CLOCK) chooseTimeControl(c);
            if (type == CH_RULES) chooseRules(c);
            if (relay_ && (type == CH_HELLO || type == CH_CLOCK || type == CH_RULES)) clusterRequeue(c);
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
            tableChanged(t.number());
            return join(c);
        case CH_TEXT:
            if (!chatAllowed(c, t)) return;
            break;
    }
    t.referee().handle(c.seat, r);
    if (r.type() == CH_HELLO) t.helloFrom(c.seat);
    tableChanged(t.number());
}

bool PublicServer::chatAllowed(Connection& c, Table& t) {
    if (t.chatAllowed(c.seat, options_.chatLines, CHAT_WINDOW_SECONDS, Clock::now())) return true;
    logLine(c.game, "%s sends more than %d chat lines in 10 s: line dropped", c.name.c_str(), options_.chatLines);
    char notice[96];
    std::snprintf(notice, sizeof notice, "chat limit: %d lines per 10 seconds", options_.chatLines);
    c.queue(CH_TEXT, notice, int(std::strlen(notice)));
    return false;
}

// Before a game: the features are kept for the game to come; a hello with a
// feature set is answered with those the server will use.
void PublicServer::hello(Connection& c) {
    const FrameReader& r = c.reader;
    if (c.saidHello) return;
    uint32_t asked = 0;
    if (!decodeHello(r.payload(), r.kept(), asked)) return;
    c.saidHello = true;
    c.features = asked & PUBLIC_SERVER_FEATURES;
    if (r.kept() == 0) return;
    unsigned char answer[FEATURES_PAYLOAD_SIZE];
    encodeInt32(int32_t(c.features), answer);
    if (!c.queue(CH_HELLO, answer, FEATURES_PAYLOAD_SIZE)) c.markClosing();
}

// A waiting player's time control: it is paired only with one that plays the same.
void PublicServer::chooseTimeControl(Connection& c) {
    const unsigned char* p = c.reader.payload();
    TimeControl asked{Millis(uint32_t(decodeInt32(p))), Millis(uint32_t(decodeInt32(p + 4)))};
    if (asked.base > MAX_BASE_MILLIS || asked.increment > MAX_INCREMENT_MILLIS || (!asked.timed() && asked.increment)) {
        static const char notice[] = "no such time control: the server's is kept";
        if (!c.queue(CH_TEXT, notice, int(sizeof notice - 1))) c.markClosing();
        return;
    }
    c.choseTimeControl = true;
    c.timeControl = asked;
    if (options_.verbose) logLine(0, "%s asks for time control %s", c.address, timeControlText(asked).c_str());
}

// A waiting player's rules: it is paired only with one that plays the same.
void PublicServer::chooseRules(Connection& c) {
    const unsigned char asked = c.reader.payload()[0];
    if (asked != uint8_t(RuleSet::Classic) && asked != uint8_t(RuleSet::Standard)) {
        static const char notice[] = "no such rules: the server's are kept";
        if (!c.queue(CH_TEXT, notice, int(sizeof notice - 1))) c.markClosing();
        return;
    }
    c.choseRules = true;
    c.rules = RuleSet(asked);
}

void PublicServer::join(Connection& c) {
    const FrameReader& r = c.reader;
    if (shared_.cluster && !shared_.cluster->takesNewGames()) {
        static const char notice[] = "this server takes no new games for now: try again later";
        c.queue(CH_TEXT, notice, int(sizeof notice - 1));
        c.queue(CH_QUIT, nullptr, 0);
        return refuse(c, "join refused: the cluster's Redis is away");
    }
    // Control characters would forge lines in the log and games in the list.
    c.name = cleanName(reinterpret_cast<const char*>(r.payload()), size_t(r.kept()));
    c.role = Connection::QUEUED;
    if (relay_)
        clusterJoins_.push_back(c.id);
    else
        queue_.push_back(c.id);
    logLine(0, "%s joins from %s", c.name.c_str(), c.address);
}

void PublicServer::resume(Connection& c) {
    const Clock::time_point now = Clock::now();
    if (failedResumes_.blocked(c.address, now)) {
        static const char notice[] = "too many failed resumes from your address: try again later";
        c.queue(CH_TEXT, notice, int(sizeof notice - 1));
        return refuse(c, "resume refused: too many failed resumes");
    }
    const std::string token(reinterpret_cast<const char*>(c.reader.payload()), SESSION_TOKEN_SIZE);
    if (resumeByToken(c, token)) return;
    // A token of another node's game: first the node that gave it, which
    // relays the player to the game if the game runs there; when it does not
    // answer, the cluster looks the game up and takes it over if its node
    // died. Both answers come back to this loop.
    if (relay_ && !shared_.seatOf(token)) return clusterResume(c, token);
    if (shared_.cluster) return shared_.cluster->lookUp(c.id, token);
    resumeFailed(c, now);
}

// Seats the player if the token leads to a running game here.
bool PublicServer::resumeByToken(Connection& c, const std::string& token) {
    const SeatRef* seat = shared_.seatOf(token);
    auto table = seat ? tables_.find(seat->game) : tables_.end();
    if (table == tables_.end() || !table->second->running()) return false;
    table->second->resume(seat->seat, &c);
    tableChanged(table->first);
    return true;
}

void PublicServer::resumeFailed(Connection& c, Clock::time_point now, bool guess) {
    static const char notice[] = "unknown or expired session";
    c.queue(CH_TEXT, notice, int(sizeof notice - 1));
    if (guess && failedResumes_.fail(c.address, now))
        logLine(0, "%s failed to resume %d times within %.0f s: its resumes are refused for now", c.address,
                FAILED_RESUMES, FAILED_RESUME_WINDOW_SECONDS);
    refuse(c, "unknown or expired session token");
}

void PublicServer::watch(Connection& c) {
    const FrameReader& r = c.reader;
    auto it = tables_.end();
    if (r.kept() == 4) {
        it = tables_.find(decodeInt32(r.payload()));
    } else if (!tables_.empty()) {
        it = std::prev(tables_.end());  // numbers grow: the last started
    }
    if (it == tables_.end() && relay_ && r.kept() == 4) return clusterWatch(c, decodeInt32(r.payload()));
    if (it == tables_.end()) {
        static const char notice[] = "no such game to watch";
        c.queue(CH_TEXT, notice, int(sizeof notice - 1));
        c.queue(CH_QUIT, nullptr, 0);
        return refuse(c, "asked to watch a game that is not running");
    }
    if (!c.saidHello) c.features = FEATURES_OF_PLAIN_HELLO;
    it->second->addWatcher(&c);
}

// A request for the list: answered now if this connection's turn has come,
// else kept (the latest one) until its turn.
void PublicServer::askGames(Connection& c) {
    const FrameReader& r = c.reader;
    c.gamesFrom = r.length() == GAMES_REQUEST_SIZE && r.kept() == GAMES_REQUEST_SIZE ? decodeInt32(r.payload()) : 0;
    c.gamesPending = true;
    const Clock::time_point now = Clock::now();
    answerGames(c, now);
    if (!c.gamesPending) return;
    const Clock::time_point turn = c.gamesAnsweredAt + std::chrono::milliseconds(millisOf(GAMES_INTERVAL_SECONDS));
    timers_.scheduleBy({GAMES_TURN, c.id}, std::max(steadyMillis(turn), steadyMillis(now) + RETRY_MS));
}

// One line per running game: number, white, black and moves, by tabs; one
// page of GAMES_PAGE games, the latest or those from the number asked for.
// A reply that does not fit in the queue now waits: the asker is never
// dropped for its own request.
void PublicServer::answerGames(Connection& c, Clock::time_point now) {
    if (!c.gamesPending || c.closing || secondsBetween(c.gamesAnsweredAt, now) < GAMES_INTERVAL_SECONDS) return;
    if (relay_ && !clusterListingReady(now)) return;
    const std::string& list = gamesPage(c.gamesFrom);
    if (!c.hasRoomFor(int(list.size()))) return;
    c.queue(CH_GAMES, list.data(), int(list.size()));
    c.gamesPending = false;
    c.gamesAnsweredAt = now;
}

// A page is made once per pass however many ask for it.
const std::string& PublicServer::gamesPage(int from) {
    auto cached = pages_.find(from);
    if (cached != pages_.end()) return cached->second;
    std::vector<std::string> lines;
    size_t bytes = 0;
    // An empty line is a game that is not running: skipped.
    const auto add = [&](std::string line) {
        if (line.empty()) return true;
        if (int(lines.size()) >= GAMES_PAGE || bytes + line.size() > GAMES_PAGE_BYTES) return false;
        bytes += line.size();
        lines.push_back(std::move(line));
        return true;
    };
    const auto page = [&](const auto& games, auto lineOf) {
        if (from > 0) {
            for (auto it = games.lower_bound(from); it != games.end() && add(lineOf(it->second)); ++it) {
            }
        } else {
            for (auto it = games.rbegin(); it != games.rend() && add(lineOf(it->second)); ++it) {
            }
            std::reverse(lines.begin(), lines.end());
        }
    };
    if (relay_) {
        // In a cluster, the other nodes' games with this node's, in order of number.
        ClusterListing all;
        if (clusterListing_) all = *clusterListing_;
        for (const auto& entry : tables_)
            if (entry.second->running()) all[entry.first] = entry.second->listing();
        page(all, [](const std::string& line) { return line; });
    } else {
        page(tables_, [](const std::unique_ptr<Table>& t) { return t->running() ? t->listing() : std::string(); });
    }
    std::string& list = pages_[from];
    for (const std::string& line : lines) list += line;
    return list;
}

void PublicServer::refuse(Connection& c, const char* why) {
    const FrameReader& r = c.reader;
    refusals_.refused(c.game, c.address, why,
                      "type " + std::to_string(r.type()) + ", length " + std::to_string(r.length()));
    detach(c);
    c.markClosing();
}

void PublicServer::drop(Connection& c, const char* why) {
    if (c.closing) return;
    if (c.role == Connection::PLAYING)
        logLine(c.game, "%s %s", c.name.c_str(), why);
    else if (options_.verbose || c.role != Connection::NEW)
        logLine(c.game, "connection from %s %s", c.address, why);
    detach(c);
    c.markClosing();
}

// Takes the connection out of the queue, its game or the watchers.
void PublicServer::detach(Connection& c) {
    switch (c.role) {
        case Connection::NEW:
            return;
        case Connection::QUEUED:
            c.role = Connection::NEW;  // the queue skips it when pairing
            if (relay_) relay_->leave(c.id);
            return;
        case Connection::PLAYING: {
            Table* t = tableOf(c);
            const int seat = c.seat;
            if (t) {
                t->seatLost(seat);
                tableChanged(t->number());
            }
            c.role = Connection::NEW;
            return;
        }
        case Connection::WATCHING:
            if (Table* t = tableOf(c)) t->removeWatcher(&c);
            if (relay_ && c.game == 0) {  // asked to watch, or resume, another node's game
                relay_->leave(c.id);
                remoteResumes_.erase(c.id);
            }
            c.role = Connection::NEW;
            return;
    }
}

Connection* PublicServer::connection(long id) {
    const size_t fd = size_t(id & DESCRIPTOR_MASK);
    Connection* c = fd < byDescriptor_.size() ? byDescriptor_[fd] : nullptr;
    return c && c->id == id ? c : nullptr;
}

Table* PublicServer::tableOf(const Connection& c) {
    if (c.game == lastGame_ && lastTable_) return lastTable_;
    auto it = tableIndex_.find(c.game);
    if (it == tableIndex_.end()) return nullptr;
    lastGame_ = c.game;
    lastTable_ = it->second;
    return lastTable_;
}

// Players are paired in order of arrival within each pool: those who play
// by the same rules and time control (their own choice, or the server's).
void PublicServer::pair() {
    if (shared_.cluster && !shared_.cluster->takesNewGames()) return;  // they wait for Redis
    std::vector<Connection*> waiting;  // at most one per pool
    while (!queue_.empty()) {
        const long id = queue_.front();
        queue_.pop_front();
        Connection* c = connection(id);
        if (!c) continue;
        if (c->role != Connection::QUEUED || c->closing) continue;
        const GameTerms terms = termsOf(*c);
        auto match = std::find_if(waiting.begin(), waiting.end(), [&](const Connection* w) { return termsOf(*w) == terms; });
        if (match == waiting.end()) {
            waiting.push_back(c);
            continue;
        }
        Connection* first = *match;
        waiting.erase(match);
        openTable(first, c);
    }
    for (Connection* c : waiting) queue_.push_back(c->id);
}

// `first` joined first; the game is played by the terms `second` asked for (the same as the first's).
void PublicServer::openTable(Connection* first, Connection* second) {
    const int number = nextGame_++;
    auto table = std::make_unique<Table>(number, first, second, shared_, options_.automaticDraws, termsOf(*second));
    Table& t = *table;
    tables_[number] = std::move(table);
    tableIndex_[number] = &t;
    t.start();
    tableChanged(number);
}

GameTerms PublicServer::termsOf(const Connection& c) const {
    return {c.choseRules ? c.rules : options_.rules, c.choseTimeControl ? c.timeControl : options_.timeControl};
}

// The deadlines that are due, and the refusals summed up now and then.
void PublicServer::expireTimers() {
    const Clock::time_point now = Clock::now();
    if (secondsBetween(lastSummary_, now) >= REFUSAL_SUMMARY_SECONDS) {
        lastSummary_ = now;
        refusals_.summarise();
        failedResumes_.prune(now);
    }
    expireJoins(now);
    timers_.expire(steadyMillis(now), [&](TimerQueue::Key key) { expire(key, now); });
    // Timed games end on the flag by themselves: settling the game ticks its clock.
    flags_.expire(shared_.timeSource->now(), [&](TimerQueue::Key key) {
        ++visits_;
        tableChanged(int(key.id));
    });
}

Millis PublicServer::nextJoinDue() {
    while (!joinsDue_.empty()) {
        const Connection* c = connection(joinsDue_.front());
        if (c) return steadyMillis(c->connectedAt) + millisOf(options_.joinTimeout) + 1;
        joinsDue_.pop_front();
    }
    return -1;
}

// A connection that has joined (or watches, or resumed) when its time comes
// is let be, even if it is back among the new ones later.
void PublicServer::expireJoins(Clock::time_point now) {
    for (Millis due = nextJoinDue(); due >= 0 && due <= steadyMillis(now); due = nextJoinDue()) {
        Connection* c = connection(joinsDue_.front());
        if (c->role == Connection::NEW && !c->closing) {
            if (secondsBetween(c->connectedAt, now) <= options_.joinTimeout) return;  // within a millisecond: next pass
            logLine(0, "%s has not joined within %.0f s, connection closed", c->address, options_.joinTimeout);
            drop(*c, "never joined");
        }
        ++visits_;
        joinsDue_.pop_front();
    }
}

void PublicServer::expire(TimerQueue::Key key, Clock::time_point now) {
    ++visits_;
    if (key.kind == AWAY_ENDS) {
        auto it = tables_.find(int(key.id));
        if (it == tables_.end()) return;
        it->second->checkAway(now);
        tableChanged(it->first);
        return;
    }
    Connection* c = connection(key.id);
    if (!c || c->closing) return;
    const Millis nowMs = steadyMillis(now);
    switch (key.kind) {
        case STALL_CHECK:
            if (c->reader.stalled(c->fd, STALL_SECONDS)) {
                drop(*c, "stalled in the middle of a message");
            } else if (c->reader.midFrame()) {
                // Silence counts from the last byte; bytes waiting unread are read by the next pass.
                const Millis left = millisOf(STALL_SECONDS - c->reader.silentSeconds());
                timers_.schedule(key, nowMs + std::max<Millis>(left + 1, RETRY_MS));
            }
            return;
        case GAMES_TURN:
            answerGames(*c, now);
            if (c->gamesPending) timers_.schedule(key, nowMs + RETRY_MS);
            return;
    }
}

// The games something happened to in this pass: a finished one is cleared,
// the others get their deadlines (a player's return, the flag) and are shown
// to the web site as they are now.
void PublicServer::settleTables() {
    for (const int changed : changedTables_) {
        auto it = tableIndex_.find(changed);
        if (it == tableIndex_.end()) continue;
        ++visits_;
        Table& t = *it->second;
        const int number = t.number();
        if (relay_) relay_->listed(number, t.running() ? t.listing() : "");
        if (t.finished()) {
            t.letWatchersGo("game " + std::to_string(number) + " has ended");
            logLine(number, "both players have left: the table is cleared");
            timers_.cancel({AWAY_ENDS, number});
            flags_.cancel({FLAG_FALLS, number});
            if (live_) {
                live_->changed(t);  // followers see how it ended before it goes
                live_->cleared(number);
            }
            tableIndex_.erase(it);
            if (lastGame_ == number) lastTable_ = nullptr;
            tables_.erase(number);
            continue;
        }
        const Clock::time_point away = t.awayDeadline();
        if (away == Clock::time_point::max())
            timers_.cancel({AWAY_ENDS, number});
        else
            timers_.schedule({AWAY_ENDS, number}, steadyMillis(away) + 1);
        const Millis untilFlag = t.referee().tick();
        if (untilFlag >= 0)
            flags_.schedule({FLAG_FALLS, number}, shared_.timeSource->now() + untilFlag);
        else
            flags_.cancel({FLAG_FALLS, number});
        if (live_) live_->changed(t);
    }
    changedTables_.clear();
}

void PublicServer::watchWrites(Connection& c) {
    c.writeWatched = c.writable();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | (c.writeWatched ? uint32_t(EPOLLOUT) : 0u);
    ev.data.u64 = uint64_t(c.id);
    epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev);
}

// Looks at the connections touched in this pass, and only at those.
void PublicServer::reap() {
    // By index: closing one connection can touch others (its opponent is told).
    for (size_t k = 0; k < touched_.size(); ++k) {
        Connection* c = connection(touched_[k]);
        if (!c) continue;
        ++visits_;
        c->touched = false;
        if (!reapOne(*c)) continue;
        byDescriptor_[size_t(c->fd)] = nullptr;
        const long id = c->id;
        connections_.erase(id);  // c goes with it
    }
    touched_.clear();
}

// Writes what is due and closes what is closing; true when the connection is closed.
bool PublicServer::reapOne(Connection& c) {
    if (!c.closing && c.writeDue) {
        c.writeDue = false;
        if (!c.out.empty() && !c.flush()) drop(c, "failed while being written to");
    }
    if (c.overflowed) {
        logLine(c.game, "%s from %s does not read what it is sent (over %zu bytes waiting): connection closed",
                c.name.empty() ? "a connection" : c.name.c_str(), c.address, c.queueLimit());
        c.overflowed = false;  // one line
    }
    if (!c.closing && c.writeWatched != c.writable()) watchWrites(c);
    if (!c.closing) return false;
    detach(c);
    c.flush();  // a last notice (CH_QUIT, a refusal) where the socket takes it
    epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    shutdown(c.fd, SHUT_RDWR);
    close(c.fd);
    shared_.addresses.remove(c.address);
    return true;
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
        c.release();  // what was held for the store goes out with the rest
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
    byDescriptor_.clear();
    tables_.clear();
    tableIndex_.clear();
    lastTable_ = nullptr;
    if (archiveWriter_) archiveWriter_->stop();  // the unfinished games are in the archive or its spool
    if (live_) live_->scan(tables_);
    logLine(0, "stopped");
}
