// Seating: the server listens and serves every waiting connection at once,
// so a connection that sends nothing, or stops in the middle of its join,
// never keeps real players from their seats. Seats go to connections in the
// order in which their joins complete, and a seated player whose connection
// ends before the game starts gives the seat up to the next joiner.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "chess/rules.h"
#include "math/timestamp.h"
#include "net/chessserver.h"
#include "net/framereader.h"
#include "net/listener.h"
#include "net/peertext.h"

namespace {

// Deep enough that a burst of idle connections does not fill the queue: the
// kernel would then drop the handshakes of real players for seconds.
constexpr int LISTEN_BACKLOG = 64;
constexpr int ACCEPT_POLL_MS = 100;
// A join's name must start arriving this soon after its header.
constexpr double NAME_WAIT_SECONDS = 1.0;
// Connections waiting to join at once; beyond this the longest-silent one goes.
constexpr size_t MAX_WAITING = 32;
constexpr int ACCEPTS_PER_PASS = 8;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// True when the peer has closed its end or the connection failed. Bytes it
// sent before closing (a request sent early) do not hide the close.
bool hasLeft(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// A connection that has not finished its join yet.
struct Candidate {
    Socket sock;
    char address[INET_ADDRSTRLEN] = "";
    FrameReader reader;
    Clock::time_point headerAt;  // when the join header completed
    bool gone = false;           // seated or dropped; removed at the end of the pass
};

class Seating {
public:
    Seating(ChessServer& server, int listener) : server_(server), listener_(listener) {}
    ~Seating() {
        for (Candidate& c : waiting_)
            if (!c.gone) c.sock.close();
    }

    // Runs until both seats are filled by live connections or the server is stopped.
    void run() {
        std::printf("about to accept\n");
        while (!server_.stopping()) {
            releaseLeftSeats();
            if (server_.numClients == NUM_SEATS) return;
            std::vector<pollfd> fds;
            fds.push_back({listener_, POLLIN, 0});
            for (const Candidate& c : waiting_) fds.push_back({c.sock.fd, POLLIN, 0});
            const int n = poll(fds.data(), nfds_t(fds.size()), ACCEPT_POLL_MS);
            if (n < 0 && errno != EINTR) std::perror("poll");
            // In order of arrival, so that joins completing together keep it.
            for (size_t k = 0; k < waiting_.size() && server_.numClients < NUM_SEATS; ++k)
                if (fds[k + 1].revents != 0) serve(waiting_[k]);
            for (Candidate& c : waiting_) expire(c);
            removeGone();
            // Empty the backlog quickly: a full one makes new players wait
            // for the kernel to retry their handshake.
            for (int k = 0; k < ACCEPTS_PER_PASS && server_.numClients < NUM_SEATS && (fds[0].revents & POLLIN); ++k) {
                acceptOne();
                pollfd again{listener_, POLLIN, 0};
                fds[0].revents = poll(&again, 1, 0) > 0 ? again.revents : 0;
            }
        }
    }

private:
    void acceptOne() {
        std::printf("ServerSocket::Accept server=%d\n", listener_);
        std::printf("ServerSocket::about to accept\n");
        sockaddr_in peer{};
        socklen_t peerLen = sizeof peer;
        const int fd = accept(listener_, reinterpret_cast<sockaddr*>(&peer), &peerLen);
        if (fd < 0) {
            std::fprintf(stderr, "error accepting\n");
            std::perror("accept");
        } else {
            std::printf("ServerSocket::done accept, server:%d\n", listener_);
        }
        char address[INET_ADDRSTRLEN] = "0.0.0.0";
        inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
        std::printf("client %s connected\n", address);
        std::printf("accepted connection\n");
        if (fd >= 0) {
            if (waiting_.size() >= MAX_WAITING) dropLongestSilent();
            waiting_.emplace_back();
            waiting_.back().sock = Socket(fd);
            std::memcpy(waiting_.back().address, address, sizeof address);
        }
        std::printf("about to accept\n");
    }

    // Reads what a waiting connection sent; seats it when its join is complete.
    void serve(Candidate& c) {
        FrameReader& r = c.reader;
        // An empty name: the join counts once anything else can be read.
        if (r.headerDone() && r.length() == 0) {
            seat(c);
            return;
        }
        for (;;) {
            switch (r.pump(c.sock.fd)) {
                case FrameReader::PENDING:
                    return;
                case FrameReader::CLOSED:
                    if (!r.headerDone())
                        std::printf("didn't recieve 4\n");
                    else
                        std::printf("didn't recieve %d\n", r.length());
                    drop(c);
                    return;
                case FrameReader::HEADER_READY:
                    if (r.type() != CH_JOIN || unsigned(r.length()) > unsigned(MAX_JOIN_NAME)) {
                        std::printf("refused join from %s: type %d length %d\n", c.address, r.type(), r.length());
                        drop(c);
                        return;
                    }
                    r.keep(r.length());
                    c.headerAt = Clock::now();
                    if (r.length() == 0) return;  // waits for readability, as above
                    break;
                case FrameReader::FRAME_READY:
                    seat(c);
                    return;
            }
        }
    }

    // Joins that stopped short: no name within a second of the header, or a
    // header or name left unfinished for longer than the stall limit.
    void expire(Candidate& c) {
        const FrameReader& r = c.reader;
        if (c.gone) return;
        if (r.headerDone() && r.payloadGot() == 0 && secondsSince(c.headerAt) > NAME_WAIT_SECONDS) {
            std::printf("not enough in the reader\n");
            drop(c);
        } else if (r.stalled(c.sock.fd, STALL_SECONDS)) {
            if (r.headerDone())
                std::printf("didn't recieve %d\n", r.length());
            else
                std::printf("didn't recieve 4\n");
            std::printf("dropping stalled connection from %s\n", c.address);
            drop(c);
        }
    }

    void dropLongestSilent() {
        size_t oldest = 0;
        for (size_t k = 1; k < waiting_.size(); ++k)
            if (waiting_[k].reader.silentSeconds() > waiting_[oldest].reader.silentSeconds()) oldest = k;
        std::printf("too many waiting connections, dropping %s\n", waiting_[oldest].address);
        drop(waiting_[oldest]);
        removeGone();
    }

    void seat(Candidate& c) {
        const int len = c.reader.kept();
        std::printf("len is %d\n", len);
        // Control characters would forge lines in the log and fields in lists.
        const std::string clean = cleanName(reinterpret_cast<const char*>(c.reader.payload()), size_t(len));
        server_.names[server_.numClients] = seatName(clean);
        const char* name = server_.names[server_.numClients].c_str();
        std::printf("valid connection from %s\n", name);
        // The seat's unconnected socket from construction is released.
        server_.sockets[server_.numClients].close();
        server_.sockets[server_.numClients] = c.sock;
        ++server_.numClients;
        c.gone = true;
    }

    // Without this a player who left while waiting for an opponent would be
    // seated in a game that ends at once, taking the next joiner with it.
    void releaseLeftSeats() {
        for (int i = 0; i < server_.numClients;) {
            if (!hasLeft(server_.sockets[i].fd)) {
                ++i;
                continue;
            }
            std::printf("client %d (%s) left before the game started, seat freed\n", i, server_.names[i].c_str());
            server_.sockets[i].close();
            // Later seats move up, so seats stay in the order of the joins.
            for (int k = i; k + 1 < server_.numClients; ++k) {
                server_.sockets[k] = server_.sockets[k + 1];
                server_.names[k] = server_.names[k + 1];
            }
            --server_.numClients;
            server_.sockets[server_.numClients].fd = -1;
            server_.names[server_.numClients].clear();
        }
    }

    void drop(Candidate& c) {
        c.sock.close();
        c.gone = true;
    }

    void removeGone() {
        size_t kept = 0;
        for (size_t k = 0; k < waiting_.size(); ++k)
            if (!waiting_[k].gone) {
                if (kept != k) waiting_[kept] = std::move(waiting_[k]);
                ++kept;
            }
        waiting_.resize(kept);
    }

    ChessServer& server_;
    int listener_;
    std::vector<Candidate> waiting_;
};

}  // namespace

ChessServer::ChessServer() : port(DEFAULT_SERVER_PORT), numClients(0), thread() {
    turnStart = getTimeStamp();
    if (double(std::rand()) / 2147483647.0 < 0.5) {
        teams[0] = WHITE;
        teams[1] = BLACK;
    }
}

bool ChessServer::start() {
    numClients = 0;
    listeningPort = 0;
    stopRequested = false;  // a server stopped before may serve again
    std::printf("before pthread_create\n");
    if (pthread_create(&thread, nullptr, accept_func, this) != 0) {
        std::printf("thread not created\n");
        return false;
    }
    return true;
}

void* ChessServer::accept_func(void* arg) {
    ChessServer& server = *static_cast<ChessServer*>(arg);
    int port = server.port;
    const int listener =
        server.localOnly ? openLocalListener(port, LISTEN_BACKLOG) : openListener(port, LISTEN_BACKLOG);
    if (listener < 0) {
        server.listeningPort = errno > 0 ? -errno : -1;
        server.listenFailed = true;
        std::printf("server not listening, no game\n");
        return nullptr;
    }
    server.listeningPort = port;
    server.numClients = 0;
    {
        Seating seating(server, listener);
        seating.run();
    }
    if (server.numClients == NUM_SEATS) {
        server.acceptDone();
    } else {
        // Stopped before the game: a player already seated is told.
        for (int i = 0; i < server.numClients; ++i) sendMessage(server.sockets[i], CH_QUIT, nullptr, 0);
        for (Socket& s : server.sockets) s.close();
    }
    close(listener);
    return nullptr;
}
