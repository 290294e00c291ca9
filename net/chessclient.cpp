/*
 * Receives server messages for one player and turns them into client state. recvMessage reads a
 * frame header, enforces that a join comes before play, and passes the frame to handle, which
 * reads the payload through readPayload, checks it, updates fields or the board and runs the
 * callbacks. The payload is read in full before its values are judged, so a message that is then
 * ignored leaves the stream at the next header. False from handle, or -1 from readPayload, means
 * the connection has been closed and the caller must stop.
 */
#include "net/chessclient.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "chess/rule_set.h"
#include "chess/taken_square.h"
#include "math/timestamp.h"

namespace {

// Clock values beyond this are not a turn's time; they would overflow a time stamp.
constexpr double MAX_CLOCK_SECONDS = 1e7;

bool inRange(signed char v, int limit) { return v >= 0 && v < limit; }

// The move in a payload of n bytes, when all of it arrived and both squares are on the board.
bool completeMoveOnBoard(const unsigned char* payload, int n, WireMove& move) {
    if (n < MOVE_PAYLOAD_SIZE) return false;
    move = decodeMove(payload);
    return onBoard(move.from) && onBoard(move.to);
}

// Copies a name, cut to what the field holds.
void copyName(char (&field)[CLIENT_NAME_SIZE], const char* text) {
    // One byte is held back for the closing zero: with a field of 128, a name of 200 characters is
    // cut to 127.
    const size_t len = strnlen(text, CLIENT_NAME_SIZE - 1);
    std::memcpy(field, text, len);
    field[len] = '\0';
}

}  // namespace

ChessClient::ChessClient() : ChessClient(nullptr, "Unnamed", nullptr, nullptr, nullptr, nullptr) {}

// Members are initialised in declaration order, so turnDeadline is set before animStart copies it.
// A null name becomes an empty one.
ChessClient::ChessClient(ChessPiece (*board_)[64], const char* name_, OnConnected connected, OnCapture capture,
                         OnText text, OnGameOver over)
    : board(board_),
      team(WHITE),
      turn(WHITE),
      name{},
      opponentName{},
      sock(),
      awaitingJoin(0),
      joined(0),
      validMoveRows{},
      validMoveCols{},
      numValidMoves(0),
      validMovesFor{-1, -1},
      moveReplies(0),
      moveRefusals(0),
      turnChanges(0),
      ping(0.0),
      turnDeadline(getTimeStamp()),
      animFromRow(0),
      animFromCol(0),
      animToRow(0),
      animToCol(0),
      animPiece{EMPTY, BLACK, 0},
      animCaptured{EMPTY, BLACK, 0},
      animStart(turnDeadline),
      animating(0),
      onConnected(connected),
      onCapture(capture),
      onText(text),
      onGameOver(over) {
    copyName(name, name_ ? name_ : "");
}

// Leaves the game state, the session token and quitReceived as they are, so they can still be read
// after the connection is gone.
void ChessClient::closeConnection() {
    joined = 0;
    awaitingJoin = 0;
    sock.close();
}

int ChessClient::readPayload(int len, unsigned char* buf, int cap) {
    if (len <= 0) return 0;
    const int keep = len < cap ? len : cap;
    bool complete = recvAll(sock, buf, keep) == keep;
    // Drains what does not fit in buf, so that the next read starts at a header. For len = 10000
    // and cap = 1000 this reads 4096, 4096 and 808 bytes.
    for (int left = len - keep; complete && left > 0;) {
        unsigned char scratch[4096];
        const int chunk = left < int(sizeof scratch) ? left : int(sizeof scratch);
        complete = recvAll(sock, scratch, chunk) == chunk;
        left -= chunk;
    }
    if (!complete) {
        // Half a message cannot be used, and the stream is out of step.
        std::printf("message cut short, closing\n");
        closeConnection();
        return -1;
    }
    return keep;
}

int ChessClient::recvMessage(double timeout) {
    if (sock.fd < 0) return 0;
    int count = 0;
    for (;;) {
        if (!waitReadable(sock.fd, timeout)) return count;
        ++count;
        int type = 0, len = 0;
        // The leading :: picks the free function; without it the name would resolve to this
        // method.
        if (::recvMessage(sock, type, len) != FRAME_HEADER_SIZE) {
            closeConnection();
            return 0;
        }
        // The answer to a hello may come first: a public server answers it
        // while the player waits for an opponent.
        if (!joined && type != CH_JOIN && type != CH_HELLO) {
            closeConnection();
            return count;
        }
        // For an unknown type the cap of 0 keeps nothing and only drains the payload. With joined
        // cleared, the next frame has to be a join or a hello, or the connection closes.
        if (type < CH_JOIN || type > LAST_MESSAGE_TYPE) {
            joined = 0;
            awaitingJoin = 0;
            unsigned char discard[1];
            if (readPayload(len, discard, 0) < 0) return 0;
            std::printf("got unhandled %d of length %d\n", type, len);
        } else if (len < 0) {
            std::printf("message %d with negative length %d ignored\n", type, len);
        } else if (!handle(type, len)) {
            return 0;
        }
        timeout = 0;
    }
}

bool ChessClient::handle(int type, int len) {
    unsigned char buf[MESSAGE_BUFFER_SIZE];
    // A zero is written at buf[n] after a join or a text, so MAX_TEXT_LENGTH has to stay below
    // MESSAGE_BUFFER_SIZE.
    const int cap = type == CH_JOIN || type == CH_TEXT ? MAX_TEXT_LENGTH : MESSAGE_BUFFER_SIZE;
    if (type == CH_PING && len != TIMING_PAYLOAD_SIZE) {
        std::printf("error recieving ping\n");
        closeConnection();
        return false;
    }
    // These two lengths are only reported here; the cases below decide whether enough bytes came.
    if (type == CH_BOARD_CHANGED && len != 4) std::printf("board changed len not 4\n");
    if (type == CH_GAME_OVER && len != 1) std::printf("game over len is not 1\n");
    const int n = readPayload(len, buf, cap);
    if (n < 0) return false;
    const signed char* sbuf = reinterpret_cast<const signed char*>(buf);

    switch (type) {
        case CH_JOIN: {
            buf[n] = '\0';
            const char* text = reinterpret_cast<const char*>(buf);
            // The team word is taken as five characters and the name starts at offset 6: "black
            // Guest" gives BLACK and "Guest". A text that does not begin with "white" counts as
            // black.
            team = n >= 5 && std::memcmp(text, "white", 5) == 0 ? WHITE : BLACK;
            copyName(opponentName, n > 6 ? text + 6 : "");
            std::printf("Connection established: team:%s <%s>\n", teamName(team), opponentName);
            awaitingJoin = 0;
            joined = 1;
            startNewGame();
            timeControl = TimeControl();  // a take-back's new start keeps it; a new game says it again
            if (onConnected) onConnected(this);
            return true;
        }
        case CH_CHANGE_TURN:
            if (n < 1 || !inRange(sbuf[0], NUM_TEAMS)) {
                std::printf("change turn to an unknown side ignored\n");
                return true;
            }
            turn = Team(sbuf[0]);
            ++turnChanges;
            std::printf("got change turn\n");
            return true;
        case CH_VALID_MOVES: {
            // Taken before the checks, because a reply that turns out bad still answers its
            // request; leaving that request queued would pair later replies with the wrong square.
            const WireSquare asked = takeOldestRequest();
            int count = n / SQUARE_PAYLOAD_SIZE;
            if (count > MAX_VALID_MOVES) count = MAX_VALID_MOVES;
            WireSquare squares[MAX_VALID_MOVES];
            // Squares are decoded into a local array first, so a single one off the board leaves
            // the previous list intact.
            for (int k = 0; k < count; ++k) {
                squares[k] = decodeSquare(buf + SQUARE_PAYLOAD_SIZE * k);
                if (!onBoard(squares[k])) {
                    std::printf("valid moves out of range ignored\n");
                    return true;
                }
            }
            for (int k = 0; k < count; ++k) {
                validMoveRows[k] = squares[k].row;
                validMoveCols[k] = squares[k].col;
            }
            numValidMoves = count;
            validMovesFor = asked;
            return true;
        }
        case CH_MOVE:
            ++moveReplies;
            if (n < 1) {
                std::printf("move reply without its byte\n");
            } else {
                std::printf("Move okay? %d\n", int(sbuf[0]));
                if (sbuf[0] == 0) ++moveRefusals;
            }
            return true;
        case CH_BOARD: {
            const bool restoring = restoringBoard;
            // Cleared before the checks, so the flag covers just the first board after a
            // take-back, even if that frame is ignored.
            restoringBoard = 0;
            if (!board) return true;
            if (n != BOARD_PAYLOAD_SIZE) {
                std::printf("board len not %d, ignored\n", BOARD_PAYLOAD_SIZE);
                return true;
            }
            applyBoard(buf, !restoring);
            return true;
        }
        case CH_BOARD_CHANGED: {
            if (!board) return true;
            WireMove m;
            if (!completeMoveOnBoard(buf, n, m)) {
                std::printf("board change out of range ignored\n");
                return true;
            }
            applyMove(m);
            return true;
        }
        case CH_TIME_REMAINING: {
            if (n != TIMING_PAYLOAD_SIZE) {
                std::printf("time remaining len not %d, ignored\n", TIMING_PAYLOAD_SIZE);
                return true;
            }
            const double d = decodeDouble(buf);
            // deadlineAfter converts the value to a long, which is undefined for NaN, infinity and
            // numbers a long cannot hold.
            if (!std::isfinite(d) || std::fabs(d) > MAX_CLOCK_SECONDS) {
                std::printf("time remaining out of range ignored\n");
                return true;
            }
            turnDeadline = deadlineAfter(getTimeStamp(), d);
            std::printf("got time remaining %f\n", d);
            return true;
        }
        case CH_GAME_OVER:
            // buf is unsigned, so one comparison also refuses the bytes that sbuf would show as
            // negative.
            if (n < 1 || buf[0] >= NUM_GAME_OVER_REASONS) {
                std::printf("game over for an unknown reason ignored\n");
                return true;
            }
            gameOver = 1;
            if (onGameOver) onGameOver(this, CH_GAME_OVER_REASON(buf[0]));
            return true;
        case CH_RESULT:
            if (n != RESULT_PAYLOAD_SIZE || buf[0] >= NUM_OUTCOMES || buf[1] >= NUM_ENDINGS) {
                std::printf("result out of range ignored\n");
                return true;
            }
            resultOutcome = buf[0];
            resultEnding = buf[1];
            if (onResult) onResult(this, GameOutcome(buf[0]), GameEnding(buf[1]));
            return true;
        case CH_SESSION:
            if (n != SESSION_TOKEN_BYTES) {
                std::printf("session token of %d bytes ignored\n", n);
                return true;
            }
            std::memcpy(sessionToken, buf, SESSION_TOKEN_BYTES);
            hasSession = 1;
            return true;
        case CH_CLOCK: {
            WireClock c;
            // Two lengths are valid; the longer one carries base and increment after the clock. A
            // control out of bounds is skipped while the clock itself is still taken.
            if ((n != CLOCK_PAYLOAD_SIZE && n != CLOCK_START_PAYLOAD_SIZE) || !decodeClock(buf, c)) {
                std::printf("clock frame out of range ignored\n");
                return true;
            }
            if (n == CLOCK_START_PAYLOAD_SIZE) {
                uint32_t base, increment;
                decodeClockControl(buf + CLOCK_PAYLOAD_SIZE, base, increment);
                // Out of the bounds a server plays: not a control to record.
                if (Millis(base) <= MAX_BASE_MILLIS && Millis(increment) <= MAX_INCREMENT_MILLIS)
                    timeControl = {Millis(base), Millis(increment)};
            }
            clockMillis[WHITE] = c.whiteMillis;
            clockMillis[BLACK] = c.blackMillis;
            clockRunning = c.running;
            // This is the local arrival time. clockSecondsLeft counts from it, so it must be
            // renewed together with the milliseconds.
            clockStamp = getTimeStamp();
            hasClock = 1;
            return true;
        }
        case CH_RULES:
            if (n == RULES_PAYLOAD_SIZE && buf[0] <= 1) rules = buf[0];
            return true;
        case CH_HELLO:
            if (n != FEATURES_PAYLOAD_SIZE) {
                std::printf("hello of %d bytes ignored\n", n);
                return true;
            }
            // Going through uint32_t keeps a set top bit from making the value negative where long
            // has 64 bits, so -1 can still mean that no answer has come.
            serverFeatures = long(uint32_t(decodeInt32(buf)));
            return true;
        case CH_DRAW_OFFER:
        case CH_REMATCH:
        case CH_TAKEBACK:
            if (type == CH_DRAW_OFFER) drawOffered = 1;
            if (type == CH_REMATCH) rematchOffered = 1;
            if (type == CH_TAKEBACK) {
                startNewGame();  // the game goes on from an earlier position
                restoringBoard = 1;
            }
            if (onNotice) onNotice(this, type);
            return true;
        default:
            std::printf("message %d is not for a player, ignored\n", type);
            return true;
        case CH_TEXT:
            buf[n] = '\0';
            if (onText) onText(this, reinterpret_cast<char*>(buf));
            return true;
        case CH_PING:
            // The echo brings back the time it was sent, so no list of outstanding pings has to be
            // kept.
            ping = nowSeconds() - decodeDouble(buf);
            return true;
        case CH_QUIT:
            std::printf("got CH_QUIT\n");
            quitReceived = 1;
            closeConnection();
            return false;
    }
    return true;
}

void ChessClient::expectValidMoves(WireSquare square) {
    if (pendingCount == MAX_PENDING_REQUESTS) takeOldestRequest();  // far more than a player can click
    // The array is used as a ring: with pendingFirst = 14 and pendingCount = 3, the new square
    // goes to slot 17 % 16 = 1.
    pendingRequests[(pendingFirst + pendingCount) % MAX_PENDING_REQUESTS] = square;
    ++pendingCount;
}

WireSquare ChessClient::takeOldestRequest() {
    if (pendingCount == 0) return {-1, -1};
    const WireSquare square = pendingRequests[pendingFirst];
    pendingFirst = (pendingFirst + 1) % MAX_PENDING_REQUESTS;
    --pendingCount;
    return square;
}

// Expects a non-null board and BOARD_PAYLOAD_SIZE bytes, both checked by handle. A square is three
// bytes with the team before the kind, while ChessPiece takes the kind first.
void ChessClient::applyBoard(const unsigned char* squares, bool reportCaptures) {
    const signed char* s = reinterpret_cast<const signed char*>(squares);
    // The whole board is checked first so a bad frame changes nothing.
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        if (!inRange(s[3 * sq], NUM_TEAMS) || !inRange(s[3 * sq + 1], NUM_PIECE_KINDS)) {
            std::printf("board with an unknown team or piece at square %d ignored\n", sq);
            return;
        }
    }
    ChessPiece* b = *board;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece next{s[3 * sq + 1], s[3 * sq], squares[3 * sq + 2]};
        // A capture is inferred where a piece of one team has given way to a piece of the other; a
        // square that merely becomes empty reports nothing. This has to run before the overwrite,
        // which loses the old piece.
        if (reportCaptures && b[sq].kind != EMPTY && b[sq].team != next.team && next.kind != EMPTY && onCapture)
            onCapture(this, b[sq], next);
        b[sq] = next;
    }
}

void ChessClient::startNewGame() {
    gameOver = drawOffered = rematchOffered = 0;
    resultOutcome = resultEnding = -1;
    hasClock = 0;
    clockRunning = CLOCK_SIDE_NONE;
}

void sendHello(Socket& sock, uint32_t features) {
    unsigned char payload[FEATURES_PAYLOAD_SIZE];
    // The cast carries the feature bits over unchanged, and the CH_HELLO case in handle reverses
    // it when reading the answer.
    encodeInt32(int32_t(features), payload);
    sendMessage(sock, CH_HELLO, payload, FEATURES_PAYLOAD_SIZE);
}

double ChessClient::clockSecondsLeft(Team side) const {
    double left = clockMillis[side] / 1000.0;
    // Only the running side counts down: 65000 ms with 5 s gone since the frame gives 60, while
    // the other side keeps the value from the frame.
    if (clockRunning == int(side)) left -= secondsBetween(clockStamp, getTimeStamp());
    return left > 0 ? left : 0;
}

void ChessClient::applyMove(const WireMove& move) {
    std::printf("board changed\n");
    ChessPiece* b = *board;
    if (onMove) onMove(this, *board, move);
    // An offer stands until the offerer's next move.
    if (b[move.from.row * 8 + move.from.col].team != team) drawOffered = 0;
    animFromRow = move.from.row;
    animFromCol = move.from.col;
    animToRow = move.to.row;
    animToCol = move.to.col;
    ChessPiece& from = b[animFromRow * 8 + animFromCol];
    ChessPiece& to = b[animToRow * 8 + animToCol];
    // The board the server resends after an en passant capture would only
    // make the taken pawn vanish; taking it here lets it go as any capture goes.
    const int takenAt = takenSquare(b, RuleSet(rules) == RuleSet::Standard, move.from.row, move.from.col,
                                    move.to.row, move.to.col);
    // Splits an index made as row * 8 + column: 28 gives row 3, column 4.
    animCapturedRow = takenAt / 8;
    animCapturedCol = takenAt % 8;
    ChessPiece& taken = b[animCapturedRow * 8 + animCapturedCol];
    // These are copies, because the board squares behind from and taken are about to change.
    animPiece = from;
    animCaptured = taken;
    animating = 1;
    animStart = getTimeStamp();
    if (taken.kind != EMPTY && taken.team != from.team && onCapture) onCapture(this, taken, from);
    // A pawn taken en passant stands off the destination and has to be emptied here; in any other
    // capture the assignment to the destination replaces the taken piece.
    if (&taken != &to) taken.kind = EMPTY;
    to = from;
    from.kind = EMPTY;
}

timeval deadlineAfter(timeval now, double seconds) {
    // The cast truncates towards zero, so the fraction has the sign of seconds and a single carry
    // or borrow is enough. From 10.9 s, adding 1.25 gives 1150000 microseconds and so 12.15 s;
    // from 10.2 s, adding -0.5 gives -300000 and so 9.7 s.
    const long whole = long(seconds);
    long usec = long(now.tv_usec) + long((seconds - double(whole)) * 1000000.0);
    long sec = long(now.tv_sec) + whole;
    if (usec > 999999) {
        sec += 1;
        usec -= 1000000;
    } else if (usec < 0) {
        sec -= 1;
        usec += 1000000;
    }
    timeval t{};
    t.tv_sec = sec;
    t.tv_usec = usec;
    return t;
}
