// Serving: the games between the two seated players of the one-game server.
// Each pass waits briefly for either seat, handles at most one message per
// seat, and ends the serving when a connection is lost, quits, stalls in the
// middle of a message, or sends a request of the wrong length. The games
// themselves are refereed by Referee; the connections stay open after a game
// (chat and pings go on, moves are refused) so that the players can ask for a
// rematch.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

#include "net/chessserver.h"
#include "net/framereader.h"
#include "net/peertext.h"
#include "net/referee.h"
#include "net/round_trip.h"

namespace {

constexpr int SERVE_POLL_MS = 1;

enum class Outcome { GOES_ON, LOST, ENDED };

// The seats' sockets, written with blocking sends. A failed write leaves the
// stream broken: the connection is shut down and the seat is marked, so the
// game loop treats it as lost at its next pass instead of serving what that
// player had already sent.
class SeatSockets : public RefereeHost {
public:
    explicit SeatSockets(ChessServer& server) : s_(server) {}

    void send(int seat, int type, const void* data, int len) override {
        Socket& sock = s_.sockets[seat];
        if (sock.fd < 0 || s_.writeFailed[seat]) return;
        if (sendMessage(sock, type, data, len) != FRAME_HEADER_SIZE + (len > 0 ? len : 0)) {
            std::printf("could not write to client %d\n", seat);
            shutdown(sock.fd, SHUT_RDWR);
            s_.writeFailed[seat] = true;
        }
    }

    // Chat and names come from the players: escaped, they stay on their line.
    void log(bool, const char* line) override { std::printf("%s\n", escapeControls(line).c_str()); }

    Millis roundTrip(int seat) override { return tcpRoundTripMillis(s_.sockets[seat].fd); }

private:
    ChessServer& s_;
};

class Game {
public:
    explicit Game(ChessServer& server) : s_(server), sockets_(server), referee_(server, sockets_) {}

    // The first game's opening, then the pass loop; returns when the serving
    // is over.
    void run() {
        referee_.open();
        bool polled = false;
        while (!s_.stopping()) {
            referee_.tick();  // every pass: at most a millisecond apart while idle
            const int failed = failedSeat();
            if (failed >= 0) return lostConnection(failed);
            pollfd fds[NUM_SEATS];
            int seatOf[NUM_SEATS];
            nfds_t n = 0;
            for (int i = 0; i < NUM_SEATS; ++i) {
                if (s_.sockets[i].fd < 0) continue;
                fds[n] = {s_.sockets[i].fd, POLLIN, 0};
                seatOf[n++] = i;
            }
            if (n == 0) {
                std::printf("no players left\n");
                return;
            }
            const int ready = poll(fds, n, polled ? 0 : SERVE_POLL_MS);
            if (ready < 0 && errno != EINTR) std::perror("poll");
            polled = ready > 0;
            for (nfds_t k = 0; k < n; ++k) {
                const int i = seatOf[k];
                if (fds[k].revents == 0 || s_.sockets[i].fd < 0) continue;
                const Outcome o = serveSeat(i);
                if (o == Outcome::LOST) return lostConnection(i);
                if (o == Outcome::ENDED) return;
            }
        }
        // Stopped from outside (the process is told to end): the players are told too.
        for (int i = 0; i < NUM_SEATS; ++i) sockets_.send(i, CH_QUIT, nullptr, 0);
        closeBoth();
    }

private:
    // The seat whose write failed or that stalled in the middle of a message,
    // or -1. A failed write is judged first: while it blocked nothing was
    // read from the other seat, whose silence is then not its own doing.
    int failedSeat() const {
        for (int i = 0; i < NUM_SEATS; ++i) {
            if (s_.sockets[i].fd >= 0 && s_.writeFailed[i]) return i;
        }
        for (int i = 0; i < NUM_SEATS; ++i) {
            if (s_.sockets[i].fd >= 0 && readers_[i].stalled(s_.sockets[i].fd, STALL_SECONDS)) {
                std::printf("client %d stalled in the middle of a message\n", i);
                return i;
            }
        }
        return -1;
    }

    // Reads from seat i until one message is complete or nothing is left.
    Outcome serveSeat(int i) {
        FrameReader& r = readers_[i];
        for (;;) {
            switch (r.pump(s_.sockets[i].fd)) {
                case FrameReader::PENDING:
                    return Outcome::GOES_ON;
                case FrameReader::CLOSED:
                    return Outcome::LOST;
                case FrameReader::HEADER_READY:
                    switch (referee_.admit(i, r)) {
                        case Referee::Admit::KICK:
                            std::printf("kicking client %s\n", s_.names[i].c_str());
                            endWithQuit(i);
                            return Outcome::ENDED;
                        case Referee::Admit::QUIT:
                            endWithQuit(i);
                            return Outcome::ENDED;
                        case Referee::Admit::READ_PAYLOAD:
                            break;
                    }
                    if (!r.payloadDone()) break;
                    [[fallthrough]];
                case FrameReader::FRAME_READY:
                    referee_.handle(i, r);
                    r.reset();
                    return Outcome::GOES_ON;
            }
        }
    }

    void lostConnection(int i) {
        std::printf("client %d has disconnected\n", i);
        endWithQuit(i);
    }

    // The game cannot go on without the other side, so the player left is
    // told and both connections end.
    void endWithQuit(int i) {
        std::printf("got quit..killing clients\n");
        sockets_.send(1 - i, CH_QUIT, nullptr, 0);
        closeBoth();
    }

    void closeBoth() {
        s_.sockets[0].close();
        s_.sockets[1].close();
    }

    ChessServer& s_;
    SeatSockets sockets_;
    Referee referee_;
    FrameReader readers_[NUM_SEATS];
};

}  // namespace

void ChessServer::acceptDone() {
    std::printf("in accept done, ie. enough clients accepted:%d %d\n", sockets[0].fd, sockets[1].fd);
    Game(*this).run();
}

void ChessServer::changeTurns() {
    SeatSockets sockets(*this);
    Referee(*this, sockets).changeTurns();
}
