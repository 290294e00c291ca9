// Serving: the games between the two seated players. Each pass waits briefly
// for either seat, handles at most one message per seat, and ends the serving
// when a connection is lost, quits, stalls in the middle of a message, or
// sends a request of the wrong length.
//
// A game ends by checkmate, stalemate, resignation, agreement or one of the
// automatic draws; every end is CH_GAME_OVER followed by CH_RESULT. The
// connections then stay open (chat and pings go on, moves are refused) so
// that the players can ask for a rematch: a new game in the same connections
// with the teams swapped. Messages beyond CH_QUIT go only to a player that
// announced with CH_HELLO that it speaks them: a player that knows only the
// basic catalogue leaves on any other type, and with it a game just ends.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chess/draws.h"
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

GameOutcome wonBy(Team team) { return team == WHITE ? OUTCOME_WHITE_WON : OUTCOME_BLACK_WON; }

// How an automatic draw reads in CH_RESULT.
constexpr struct {
    DrawRule rule;
    GameEnding ending;
} drawEndings[] = {
    {DrawRule::Repetition, ENDING_REPETITION},
    {DrawRule::FiftyMoves, ENDING_FIFTY_MOVES},
    {DrawRule::InsufficientMaterial, ENDING_INSUFFICIENT_MATERIAL},
};

// How a game ended, as CH_GAME_OVER and CH_RESULT tell it.
struct Ending {
    CH_GAME_OVER_REASON reason;
    GameOutcome outcome;
    GameEnding ending;
};

class Game {
public:
    explicit Game(ChessServer& server) : s_(server) {}

    // The first game's opening, then the pass loop; returns when the serving
    // is over.
    void run() {
        open();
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
    // A request beyond the basic catalogue. None has a payload; any other
    // length is a bad frame, as for the basic requests.
    struct Extension {
        int type;
        const char* name;
        void (Game::*handle)(int seat);
    };

    static const Extension* extension(int type) {
        static const Extension extensions[] = {
            {CH_HELLO, "CH_HELLO", &Game::hello},
            {CH_RESIGN, "CH_RESIGN", &Game::resign},
            {CH_DRAW_OFFER, "CH_DRAW_OFFER", &Game::drawOffer},
            {CH_REMATCH, "CH_REMATCH", &Game::rematch},
            {CH_TAKEBACK, "CH_TAKEBACK", &Game::takeBack},
        };
        for (const Extension& e : extensions)
            if (e.type == type) return &e;
        return nullptr;
    }

    // What the server knows of a seat besides its connection.
    struct Seat {
        FrameReader reader;
        bool speaksExtensions = false;  // sent CH_HELLO; kept across rematches
        bool offersDraw = false;        // its offer stands until its next move
        bool asksRematch = false;
    };

    // The position before a move, for taking it back.
    struct Ply {
        ChessPiece before[BOARD_SQUARES];
        Team mover;
    };

    // Sends each seat its join reply, the board and the first turn: the start
    // of the first game and of every rematch.
    void open() {
        initBoard(s_.board);
        for (int i = 0; i < NUM_SEATS; ++i) {
            char reply[NAME_SIZE + 16];
            std::snprintf(reply, sizeof reply, "%s %s", teamName(s_.teams[i]), s_.names[1 - i]);
            std::printf("sending CH_JOIN message<%s>\n", reply);
            sendToSeat(s_, i, CH_JOIN, reply, int(std::strlen(reply)));
            std::printf("done sending\n");
        }
        sendBoardToBoth();
        s_.turn = BLACK;  // the first change of turn gives it to WHITE
        s_.changeTurns();
        plies_.clear();
        draws_.reset(s_.board, s_.turn);
        over_ = false;
        for (Seat& seat : seats_) seat.offersDraw = seat.asksRematch = false;
    }

    void sendBoardToBoth() {
        unsigned char squares[BOARD_PAYLOAD_SIZE];
        encodeBoard(s_.board, squares);
        sendToBoth(s_, CH_BOARD, squares, BOARD_PAYLOAD_SIZE);
    }

    // An extension message to a seat that speaks them; the other never sees it.
    void notify(int seat, int type, const void* data = nullptr, int len = 0) {
        if (seats_[seat].speaksExtensions) sendToSeat(s_, seat, type, data, len);
    }

    void ignored(int i, const char* request, const char* why) {
        std::printf("%s from %s ignored: %s\n", request, s_.names[i], why);
    }

    // The seat whose write failed or that stalled in the middle of a message,
    // or -1. A failed write is judged first: while it blocked nothing was
    // read from the other seat, whose silence is then not its own doing.
    int failedSeat() const {
        for (int i = 0; i < NUM_SEATS; ++i) {
            if (s_.sockets[i].fd >= 0 && s_.writeFailed[i]) return i;
        }
        for (int i = 0; i < NUM_SEATS; ++i) {
            if (s_.sockets[i].fd >= 0 && seats_[i].reader.stalled(s_.sockets[i].fd, STALL_SECONDS)) {
                std::printf("client %d stalled in the middle of a message\n", i);
                return i;
            }
        }
        return -1;
    }

    // Reads from seat i until one message is complete or nothing is left.
    Outcome serveSeat(int i) {
        FrameReader& r = seats_[i].reader;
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
        FrameReader& r = seats_[i].reader;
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
                if (const Extension* e = extension(r.type())) {
                    if (len != 0) {
                        std::printf("invalid length for %s %d\n", e->name, len);
                        return kick(i);
                    }
                    break;
                }
                r.keep(0);  // ignored: the payload is skipped
                return Admit::READ_PAYLOAD;
        }
        r.keep(r.type() == CH_TEXT ? MAX_TEXT_LENGTH : MESSAGE_BUFFER_SIZE);
        return Admit::READ_PAYLOAD;
    }

    void handle(int i) {
        const FrameReader& r = seats_[i].reader;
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
                if (const Extension* e = extension(r.type())) return (this->*e->handle)(i);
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
        if (over_) {
            std::printf("move from %s refused: the game is over\n", s_.names[i]);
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
        Ply ply;
        std::memcpy(ply.before, s_.board, sizeof ply.before);
        ply.mover = s_.turn;
        const bool captureOrPawnMove = isCaptureOrPawnMove(s_.board, fromRow, fromCol, toRow, toCol);
        if (!movePiece(s_.board, fromRow, fromCol, toRow, toCol)) return sendToSeat(s_, i, CH_MOVE, &okay, 1);
        plies_.push_back(ply);
        seats_[i].offersDraw = false;  // an offer stands until the offerer's next move
        okay = 1;
        sendToSeat(s_, i, CH_MOVE, &okay, 1);
        unsigned char change[MOVE_PAYLOAD_SIZE];
        encodeMove(m, change);
        sendToBoth(s_, CH_BOARD_CHANGED, change, MOVE_PAYLOAD_SIZE);
        s_.changeTurns();
        draws_.recordMove(s_.board, s_.turn, captureOrPawnMove);
        const int result = gameover(s_.board, s_.turn);
        if (result == 1) return endGame({CH_CHECKMATE, wonBy(opponentOf(s_.turn)), ENDING_CHECKMATE});
        if (result != 0) return endGame({CH_STALEMATE, OUTCOME_DRAWN, ENDING_STALEMATE});
        if (!s_.automaticDraws) return;
        const DrawRule rule = draws_.automaticDraw(s_.board);
        for (const auto& e : drawEndings) {
            if (e.rule != rule) continue;
            std::printf("draw by %s\n", drawRuleName(rule));
            return endGame({CH_DRAW, OUTCOME_DRAWN, e.ending});
        }
    }

    void endGame(const Ending& end) {
        std::printf("GAME IS OVER\n");
        std::printf("result: %s by %s\n", gameOutcomeNames[end.outcome], gameEndingNames[end.ending]);
        const unsigned char reason = uint8_t(end.reason);
        sendToBoth(s_, CH_GAME_OVER, &reason, 1);
        const unsigned char result[RESULT_PAYLOAD_SIZE] = {uint8_t(end.outcome), uint8_t(end.ending)};
        for (int i = 0; i < NUM_SEATS; ++i) notify(i, CH_RESULT, result, RESULT_PAYLOAD_SIZE);
        over_ = true;
        for (Seat& seat : seats_) seat.offersDraw = seat.asksRematch = false;
    }

    void timeRemaining(int i) {
        std::printf("sending time remaining\n");
        unsigned char payload[TIMING_PAYLOAD_SIZE];
        encodeDouble(s_.turnAllowance - secondsBetween(s_.turnStart, getTimeStamp()), payload);
        sendToSeat(s_, i, CH_TIME_REMAINING, payload, TIMING_PAYLOAD_SIZE);
    }

    void text(int i) {
        const FrameReader& r = seats_[i].reader;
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

    void hello(int i) {
        if (seats_[i].speaksExtensions) return ignored(i, "hello", "already received");
        seats_[i].speaksExtensions = true;
        std::printf("%s speaks the extensions\n", s_.names[i]);
    }

    void resign(int i) {
        if (over_) return ignored(i, "resignation", "the game is over");
        std::printf("%s resigns\n", s_.names[i]);
        endGame({CH_WITHDRAW, wonBy(opponentOf(s_.teams[i])), ENDING_RESIGNATION});
    }

    // An offer while the opponent's stands accepts it.
    void drawOffer(int i) {
        if (over_) return ignored(i, "draw offer", "the game is over");
        if (seats_[i].offersDraw) return ignored(i, "draw offer", "its offer stands");
        if (seats_[1 - i].offersDraw) {
            std::printf("%s accepts the draw\n", s_.names[i]);
            return endGame({CH_DRAW, OUTCOME_DRAWN, ENDING_AGREEMENT});
        }
        seats_[i].offersDraw = true;
        std::printf("%s offers a draw\n", s_.names[i]);
        notify(1 - i, CH_DRAW_OFFER);
    }

    // The second request starts the new game at once.
    void rematch(int i) {
        if (!over_) return ignored(i, "rematch", "the game is running");
        if (seats_[i].asksRematch) return ignored(i, "rematch", "already asked");
        seats_[i].asksRematch = true;
        if (!seats_[1 - i].asksRematch) {
            std::printf("%s asks for a rematch\n", s_.names[i]);
            return notify(1 - i, CH_REMATCH);
        }
        std::printf("%s accepts the rematch: a new game with the teams swapped\n", s_.names[i]);
        for (Team& team : s_.teams) team = opponentOf(team);
        open();
    }

    // Restores the position before the last move with its mover on turn.
    // Offers lapse, and a game that had ended goes on. The board is sent
    // whole so that a player just mirrors it.
    void takeBack(int i) {
        if (!s_.allowTakeBack) return ignored(i, "take-back", "not allowed in this game");
        if (plies_.empty()) return ignored(i, "take-back", "no move to take back");
        const Ply last = plies_.back();
        plies_.pop_back();
        draws_.undo();
        std::memcpy(s_.board, last.before, sizeof last.before);
        std::printf("%s takes back the last move%s\n", s_.names[i], over_ ? ", the game goes on" : "");
        over_ = false;
        for (Seat& seat : seats_) seat.offersDraw = seat.asksRematch = false;
        for (int k = 0; k < NUM_SEATS; ++k) notify(k, CH_TAKEBACK);
        sendBoardToBoth();
        s_.turn = opponentOf(last.mover);
        s_.changeTurns();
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
    Seat seats_[NUM_SEATS];
    std::vector<Ply> plies_;  // the moves of the current game, for take-back
    DrawTracker draws_;
    bool over_ = false;  // the current game has ended; moves are refused
};

}  // namespace

void ChessServer::acceptDone() {
    std::printf("in accept done, ie. enough clients accepted:%d %d\n", sockets[0].fd, sockets[1].fd);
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
