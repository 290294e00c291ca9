// Serving: one game between the two seated players. Each pass waits briefly
// for either seat, handles at most one message per seat, and ends the game
// when a connection is lost, quits, stalls in the middle of a message, or
// sends a request of the wrong length.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chess/rules.h"
#include "math/timestamp.h"
#include "net/chessserver.h"
#include "net/framereader.h"

namespace {

constexpr int SERVE_POLL_MS = 1;

enum class Outcome { GOES_ON, LOST, ENDED };
enum class Admit { READ_PAYLOAD, ENDED };

// A failed write leaves the stream broken: the connection is shut down and
// the seat is marked, so the game loop treats it as lost at its next pass
// instead of serving what that player had already sent.
void sendToSeat(ChessServer& s, int seat, int type, const void* data, int len) {
    Socket& sock = s.sockets[seat];
    if (sock.fd < 0 || s.writeFailed[seat]) return;
    if (sendMessage(sock, type, data, len) != FRAME_HEADER_SIZE + (len > 0 ? len : 0)) {
        std::printf("could not write to client %d\n", seat);
        shutdown(sock.fd, SHUT_RDWR);
        s.writeFailed[seat] = true;
    }
}

// Seat 0 first, then seat 1.
void sendToBoth(ChessServer& s, int type, const void* data, int len) {
    sendToSeat(s, 0, type, data, len);
    sendToSeat(s, 1, type, data, len);
}

class Game {
public:
    explicit Game(ChessServer& server) : s_(server) {}

    // The pass loop; returns when the game is over for the server.
    void run() {
        bool polled = false;
        while (!s_.stopping()) {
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
                case FrameReader::HEADER_READY: {
                    if (admit(i) == Admit::ENDED) return Outcome::ENDED;
                    if (!r.payloadDone()) break;
                }
                    [[fallthrough]];
                case FrameReader::FRAME_READY:
                    handle(i);
                    r.reset();
                    return Outcome::GOES_ON;
            }
        }
    }

    // Decides from the header whether and how much of the payload to read.
    Admit admit(int i) {
        FrameReader& r = readers_[i];
        const int len = r.length();
        switch (r.type()) {
            case CH_VALID_MOVES:
                if (len != SQUARE_PAYLOAD_SIZE) {
                    std::printf("invalid length for get valid moves %d\n", len);
                    return kick(i);
                }
                break;
            case CH_MOVE:
                if (len != MOVE_PAYLOAD_SIZE) {
                    std::printf("invalid length for CH_MOVE\n");
                    return kick(i);
                }
                break;
            case CH_TIME_REMAINING:
                if (len != 0) {
                    std::printf("invalid length for CH_TIME_REMAINING\n");
                    return kick(i);
                }
                break;
            case CH_QUIT:
                endWithQuit(i);
                return Admit::ENDED;
            case CH_TEXT:
            case CH_PING:
                if (len < 0) std::printf("message %d with negative length %d ignored\n", r.type(), len);
                break;
            default:
                r.keep(0);  // ignored: the payload is skipped
                return Admit::READ_PAYLOAD;
        }
        r.keep(r.type() == CH_TEXT ? MAX_TEXT_LENGTH : MESSAGE_BUFFER_SIZE);
        return Admit::READ_PAYLOAD;
    }

    void handle(int i) {
        const FrameReader& r = readers_[i];
        const unsigned char* p = r.payload();
        switch (r.type()) {
            case CH_VALID_MOVES: return validMoves(i, decodeSquare(p));
            case CH_MOVE: return move(i, decodeMove(p));
            case CH_TIME_REMAINING: return timeRemaining(i);
            case CH_TEXT: return text(i);
            case CH_PING:
                if (r.length() < 0) return;
                if (r.kept() < r.length()) std::printf("ping of %d bytes cut to %d\n", r.length(), r.kept());
                return sendToSeat(s_, i, CH_PING, p, r.kept());
            default:
                std::printf("ignored message %d of length %d from client %d\n", r.type(), r.length(), i);
                return;
        }
    }

    // A square off the board has no moves, like an empty one: the asker
    // waits for a reply, so it gets an empty list rather than none.
    void validMoves(int i, WireSquare square) {
        int rows[MAX_VALID_MOVES], cols[MAX_VALID_MOVES];
        int n = 0;
        if (onBoard(square))
            n = getValidMoves(s_.board, square.row, square.col, rows, cols, 0);
        else
            std::printf("square %d %d out of range, no moves\n", square.row, square.col);
        unsigned char reply[SQUARE_PAYLOAD_SIZE * MAX_VALID_MOVES];
        for (int k = 0; k < n; ++k) encodeSquare({rows[k], cols[k]}, reply + SQUARE_PAYLOAD_SIZE * k);
        sendToSeat(s_, i, CH_VALID_MOVES, reply, SQUARE_PAYLOAD_SIZE * n);
    }

    void move(int i, const WireMove& m) {
        const int fromRow = m.from.row, fromCol = m.from.col, toRow = m.to.row, toCol = m.to.col;
        unsigned char okay = 0;
        if (s_.teams[i] != s_.turn) {
            std::printf("you dirty bastard %s...its not your turn\n", s_.names[i]);
            return sendToSeat(s_, i, CH_MOVE, &okay, 1);
        }
        if (!onBoard(m.from) || !onBoard(m.to)) {
            std::printf("move %d %d %d %d out of range, refused\n", fromRow, fromCol, toRow, toCol);
            return sendToSeat(s_, i, CH_MOVE, &okay, 1);
        }
        const ChessPiece& mover = s_.board[fromRow * 8 + fromCol];
        if (mover.kind == EMPTY || mover.team != s_.teams[i]) {
            std::printf("%s has no piece on %d %d, move refused\n", s_.names[i], fromRow, fromCol);
            return sendToSeat(s_, i, CH_MOVE, &okay, 1);
        }
        if (!movePiece(s_.board, fromRow, fromCol, toRow, toCol)) return sendToSeat(s_, i, CH_MOVE, &okay, 1);
        okay = 1;
        sendToSeat(s_, i, CH_MOVE, &okay, 1);
        unsigned char change[MOVE_PAYLOAD_SIZE];
        encodeMove(m, change);
        sendToBoth(s_, CH_BOARD_CHANGED, change, MOVE_PAYLOAD_SIZE);
        s_.changeTurns();
        const int result = gameover(s_.board, s_.turn);
        if (result != 0) {
            std::printf("GAME IS OVER\n");
            const unsigned char reason = result == 1 ? CH_CHECKMATE : CH_STALEMATE;
            sendToBoth(s_, CH_GAME_OVER, &reason, 1);
        }
    }

    void timeRemaining(int i) {
        std::printf("sending time remaining\n");
        unsigned char payload[TIMING_PAYLOAD_SIZE];
        encodeDouble(s_.turnAllowance - secondsBetween(s_.turnStart, getTimeStamp()), payload);
        sendToSeat(s_, i, CH_TIME_REMAINING, payload, TIMING_PAYLOAD_SIZE);
    }

    void text(int i) {
        const FrameReader& r = readers_[i];
        if (r.length() < 0) return;
        char buffer[MESSAGE_BUFFER_SIZE];
        const int len = r.kept();
        std::memcpy(buffer, r.payload(), size_t(len));
        buffer[len] = '\0';
        if (len < r.length()) std::printf("text of %d bytes cut to %d\n", r.length(), len);
        std::printf("SERVER: got text :%s\n", buffer);
        sendToSeat(s_, 1 - i, CH_TEXT, buffer, len);
        std::printf("SERVER: sent text :%s\n", buffer);
    }

    // The game cannot go on without the dropped side, so the other player is
    // told and the game ends, as when a connection is lost.
    Admit kick(int i) {
        std::printf("kicking client %s\n", s_.names[i]);
        endWithQuit(i);
        return Admit::ENDED;
    }

    void lostConnection(int i) {
        std::printf("client %d has disconnected\n", i);
        endWithQuit(i);
    }

    void endWithQuit(int i) {
        std::printf("got quit..killing clients\n");
        sendToSeat(s_, 1 - i, CH_QUIT, nullptr, 0);
        closeBoth();
    }

    void closeBoth() {
        s_.sockets[0].close();
        s_.sockets[1].close();
    }

    ChessServer& s_;
    FrameReader readers_[NUM_SEATS];
};

}  // namespace

void ChessServer::acceptDone() {
    std::printf("in accept done, ie. enough clients accepted:%d %d\n", sockets[0].fd, sockets[1].fd);
    initBoard(board);
    for (int i = 0; i < NUM_SEATS; ++i) {
        char reply[NAME_SIZE + 16];
        std::snprintf(reply, sizeof reply, "%s %s", teamName(teams[i]), names[1 - i]);
        std::printf("sending CH_JOIN message<%s>\n", reply);
        sendToSeat(*this, i, CH_JOIN, reply, int(std::strlen(reply)));
        std::printf("done sending\n");
    }
    unsigned char squares[BOARD_PAYLOAD_SIZE];
    encodeBoard(board, squares);
    sendToBoth(*this, CH_BOARD, squares, BOARD_PAYLOAD_SIZE);
    changeTurns();
    Game(*this).run();
}

void ChessServer::changeTurns() {
    std::printf("SERVER: sending change turn\n");
    turn = turn != WHITE ? WHITE : BLACK;
    const unsigned char team = uint8_t(turn);
    sendToBoth(*this, CH_CHANGE_TURN, &team, 1);
    turnStart = getTimeStamp();
    unsigned char allowance[TIMING_PAYLOAD_SIZE];
    encodeDouble(turnAllowance, allowance);
    sendToBoth(*this, CH_TIME_REMAINING, allowance, TIMING_PAYLOAD_SIZE);
}
