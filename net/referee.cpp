// The referee of one game. A game ends by checkmate, stalemate, resignation,
// agreement or one of the automatic draws; every end is CH_GAME_OVER followed
// by CH_RESULT. The players may then ask for a rematch: a new game with the
// teams swapped. Messages beyond CH_QUIT go only to a player that announced
// with CH_HELLO that it speaks their feature: a player that knows only the
// basic catalogue leaves on any other type.
//
// A timed game keeps a game clock per side (clock/game_clock.h): the side on
// turn's time runs from the announcement of its turn, CH_TIME_REMAINING
// carries that side's game time so that a basic player shows a sensible
// clock, and CH_CLOCK tells both clocks to players that asked for them. The
// host calls tick() often; the game ends on the flag by itself.
#include "net/referee.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "chess/rules.h"
#include "math/timestamp.h"
#include "net/socket.h"

namespace {

GameOutcome wonBy(Team team) { return team == WHITE ? OUTCOME_WHITE_WON : OUTCOME_BLACK_WON; }

uint32_t clockMillis(Millis ms) { return uint32_t(ms < 0 ? 0 : ms > Millis(UINT32_MAX) ? UINT32_MAX : ms); }

// How an automatic draw reads in CH_RESULT.
constexpr struct {
    DrawRule rule;
    GameEnding ending;
} drawEndings[] = {
    {DrawRule::Repetition, ENDING_REPETITION},
    {DrawRule::FiftyMoves, ENDING_FIFTY_MOVES},
    {DrawRule::InsufficientMaterial, ENDING_INSUFFICIENT_MATERIAL},
};

constexpr bool DETAIL = true;
constexpr bool EVENT = false;

}  // namespace

void Referee::say(bool detail, const char* format, ...) {
    if (detail && !host_.logsDetails()) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    host_.log(detail, line);
}

const Referee::Extension* Referee::extension(int type) {
    static const Extension extensions[] = {
        {CH_RESIGN, "CH_RESIGN", &Referee::resign},
        {CH_DRAW_OFFER, "CH_DRAW_OFFER", &Referee::drawOffer},
        {CH_REMATCH, "CH_REMATCH", &Referee::rematch},
        {CH_TAKEBACK, "CH_TAKEBACK", &Referee::takeBack},
    };
    for (const Extension& e : extensions)
        if (e.type == type) return &e;
    return nullptr;
}

void Referee::sendJoinReply(int seat) {
    char reply[NAME_SIZE + 16];
    std::snprintf(reply, sizeof reply, "%s %s", teamName(s_.teams[seat]), s_.names[1 - seat].c_str());
    say(DETAIL, "sending CH_JOIN message<%s>", reply);
    host_.send(seat, CH_JOIN, reply, int(std::strlen(reply)));
    say(DETAIL, "done sending");
}

void Referee::sendRules(int seat) {
    const unsigned char rules = uint8_t(s_.rules);
    notify(seat, CH_RULES, &rules, RULES_PAYLOAD_SIZE);
}

void Referee::open() {
    rules_.reset(s_.rules, s_.startPosition);
    clock_ = GameClock(s_.timeControl, *s_.timeSource);
    for (int i = 0; i < NUM_SEATS; ++i) {
        sendJoinReply(i);
        sendRules(i);
    }
    sendBoardToBoth();
    s_.turn = BLACK;  // the first change of turn gives it to WHITE
    changeTurns();
    sendClockToAll(true);
    plies_.clear();
    moves_.clear();
    rules_.resetDraws(draws_);
    over_ = false;
    for (Seat& seat : seats_) seat.offersDraw = seat.asksRematch = false;
    host_.opened();
}

void Referee::reopen(int seat) {
    sendJoinReply(seat);
    sendRules(seat);
    sendBoard(seat);
    const unsigned char team = uint8_t(s_.turn);
    host_.send(seat, CH_CHANGE_TURN, &team, 1);
    timeRemaining(seat);
    sendClock(seat, true);
}

bool Referee::restore(const std::vector<PlayedMove>& moves, Millis whiteLeft, Millis blackLeft, Millis spent) {
    rules_.reset(s_.rules, s_.startPosition);
    rules_.resetDraws(draws_);
    plies_.clear();
    moves_.clear();
    over_ = false;
    for (const PlayedMove& m : moves) {
        Board before;
        rules_.board(before);
        const bool captureOrPawnMove = isCaptureOrPawnMove(before, m.fromRow, m.fromCol, m.toRow, m.toCol);
        if (rules_.apply({m.fromRow, m.fromCol, m.toRow, m.toCol, m.promotion}) == MoveEffect::Illegal) return false;
        rules_.recordMove(draws_, captureOrPawnMove);
        if (!s_.allowTakeBack) draws_.forgetUnrepeatable();
        moves_.push_back(packMove(m));
    }
    s_.turn = rules_.toMove();
    s_.turnStart = getTimeStamp();
    clock_ = GameClock(s_.timeControl, *s_.timeSource);
    if (s_.timeControl.timed()) clock_.resume(whiteLeft, blackLeft, s_.turn, spent);
    return true;
}

std::vector<PlayedMove> Referee::moves() const {
    std::vector<PlayedMove> all;
    all.reserve(moves_.size());
    for (const PackedMove& m : moves_) all.push_back(unpackMove(m));
    return all;
}

void Referee::changeTurns() {
    say(DETAIL, "SERVER: sending change turn");
    s_.turn = s_.turn != WHITE ? WHITE : BLACK;
    const unsigned char team = uint8_t(s_.turn);
    host_.sendToBoth(CH_CHANGE_TURN, &team, 1);
    s_.turnStart = getTimeStamp();
    if (s_.timeControl.timed()) clock_.startTurn(s_.turn);
    unsigned char allowance[TIMING_PAYLOAD_SIZE];
    encodeDouble(s_.timeControl.timed() ? timeLeft() : s_.turnAllowance, allowance);
    host_.sendToBoth(CH_TIME_REMAINING, allowance, TIMING_PAYLOAD_SIZE);
}

void Referee::sendBoard(int seat) {
    Board board;
    rules_.board(board);
    unsigned char squares[BOARD_PAYLOAD_SIZE];
    encodeBoard(board, squares);
    host_.send(seat, CH_BOARD, squares, BOARD_PAYLOAD_SIZE);
}

void Referee::sendBoardToBoth() {
    Board board;
    rules_.board(board);
    unsigned char squares[BOARD_PAYLOAD_SIZE];
    encodeBoard(board, squares);
    host_.sendToBoth(CH_BOARD, squares, BOARD_PAYLOAD_SIZE);
}

// An extension message to a seat that speaks them; the other never sees it.
void Referee::notify(int seat, int type, const void* data, int len) {
    if (seats_[seat].features & featureOf(type)) host_.send(seat, type, data, len);
}

void Referee::ignored(int i, const char* request, const char* why) {
    say(DETAIL, "%s from %s ignored: %s", request, s_.names[i].c_str(), why);
}

double Referee::timeLeft() const {
    if (s_.timeControl.timed()) return double(clock_.left(s_.turn)) / 1000.0;
    return s_.turnAllowance - secondsBetween(s_.turnStart, getTimeStamp());
}

WireClock Referee::wireClock() const {
    return {clockMillis(clock_.left(WHITE)), clockMillis(clock_.left(BLACK)), int(clock_.running())};
}

int Referee::clockPayload(unsigned char (&out)[CLOCK_START_PAYLOAD_SIZE], bool start) const {
    encodeClock(wireClock(), out);
    if (!start) return CLOCK_PAYLOAD_SIZE;
    encodeClockControl(clockMillis(s_.timeControl.base), clockMillis(s_.timeControl.increment),
                       out + CLOCK_PAYLOAD_SIZE);
    return CLOCK_START_PAYLOAD_SIZE;
}

void Referee::sendClock(int seat, bool start) {
    if (!s_.timeControl.timed()) return;
    unsigned char payload[CLOCK_START_PAYLOAD_SIZE];
    notify(seat, CH_CLOCK, payload, clockPayload(payload, start));
}

void Referee::sendClockToAll(bool start) {
    if (!s_.timeControl.timed()) return;
    unsigned char payload[CLOCK_START_PAYLOAD_SIZE];
    const int len = clockPayload(payload, start);
    for (int i = 0; i < NUM_SEATS; ++i) notify(i, CH_CLOCK, payload, len);
    host_.sendToWatchers(CH_CLOCK, payload, len);
}

// The larger of the connection's own measure and the player's: the credit
// is capped either way (clock/game_clock.h).
Millis Referee::roundTrip(int seat) {
    const Millis measured = host_.roundTrip(seat);
    return measured > seats_[seat].reportedRoundTrip ? measured : seats_[seat].reportedRoundTrip;
}

Millis Referee::tick() {
    if (over_ || !s_.timeControl.timed() || clock_.running() == RUNNING_NONE) return -1;
    const int seat = s_.teams[0] == s_.turn ? 0 : 1;
    const Millis delay = roundTrip(seat);
    if (!clock_.flagFallen(delay)) return clock_.untilFlag(delay);
    flagFell();
    return -1;
}

// Only the side on turn loses time, so only its flag can fall: two flags
// down at once cannot happen with the server keeping the clocks.
void Referee::flagFell() {
    const Team loser = s_.turn;
    say(EVENT, "%s's flag fell", teamName(loser));
    if (rules_.cannotMate(opponentOf(loser)))
        return end({CH_DRAW, OUTCOME_DRAWN, ENDING_TIME_INSUFFICIENT_MATERIAL});
    end({CH_WITHDRAW, wonBy(opponentOf(loser)), ENDING_TIME});
}

Referee::Admit Referee::admit(int, FrameReader& r) {
    const int len = r.length();
    switch (r.type()) {
        case CH_VALID_MOVES:
            if (len != SQUARE_PAYLOAD_SIZE) {
                say(DETAIL, "invalid length for get valid moves %d", len);
                return Admit::KICK;
            }
            break;
        case CH_MOVE:
            if (len != MOVE_PAYLOAD_SIZE && len != PROMOTION_MOVE_PAYLOAD_SIZE) {
                say(DETAIL, "invalid length for CH_MOVE");
                return Admit::KICK;
            }
            break;
        case CH_TIME_REMAINING:
            if (len != 0) {
                say(DETAIL, "invalid length for CH_TIME_REMAINING");
                return Admit::KICK;
            }
            break;
        case CH_HELLO:
            if (len != 0 && len != FEATURES_PAYLOAD_SIZE) {
                say(DETAIL, "invalid length for CH_HELLO %d", len);
                return Admit::KICK;
            }
            break;
        case CH_CLOCK:
            if (len != 0 && len != CLOCK_ROUND_TRIP_SIZE && len != CLOCK_CONTROL_SIZE) {
                say(DETAIL, "invalid length for CH_CLOCK %d", len);
                return Admit::KICK;
            }
            break;
        case CH_QUIT:
            return Admit::QUIT;
        case CH_TEXT:
        case CH_PING:
            if (len < 0) say(DETAIL, "message %d with negative length %d ignored", r.type(), len);
            break;
        default:
            // Extension requests have no payload; any other length is a bad
            // frame, as for the basic requests.
            if (const Extension* e = extension(r.type())) {
                if (len != 0) {
                    say(DETAIL, "invalid length for %s %d", e->name, len);
                    return Admit::KICK;
                }
                break;
            }
            r.keep(0);  // ignored: the payload is skipped
            return Admit::READ_PAYLOAD;
    }
    r.keep(r.type() == CH_TEXT ? MAX_TEXT_LENGTH : MESSAGE_BUFFER_SIZE);
    return Admit::READ_PAYLOAD;
}

void Referee::handle(int i, const FrameReader& r) {
    const unsigned char* p = r.payload();
    switch (r.type()) {
        case CH_VALID_MOVES: return validMoves(i, decodeSquare(p));
        case CH_MOVE: return move(i, decodeMove(p), r.kept() == PROMOTION_MOVE_PAYLOAD_SIZE ? int(p[MOVE_PAYLOAD_SIZE]) : int(EMPTY));
        case CH_TIME_REMAINING: return timeRemaining(i);
        case CH_HELLO: return hello(i, r);
        case CH_CLOCK: return clockRequest(i, r);
        case CH_TEXT: return text(i, r);
        case CH_PING:
            if (r.length() < 0) return;
            if (r.kept() < r.length()) say(DETAIL, "ping of %d bytes cut to %d", r.length(), r.kept());
            return host_.send(i, CH_PING, p, r.kept());
        default:
            if (const Extension* e = extension(r.type())) return (this->*e->handle)(i);
            say(DETAIL, "ignored message %d of length %d from client %d", r.type(), r.length(), i);
            return;
    }
}

// A square off the board has no moves, like an empty one: the asker waits
// for a reply, so it gets an empty list rather than none.
void Referee::validMoves(int i, WireSquare square) {
    int rows[MAX_VALID_MOVES], cols[MAX_VALID_MOVES];
    int n = 0;
    if (onBoard(square))
        n = rules_.destinations(square.row, square.col, rows, cols, MAX_VALID_MOVES);
    else
        say(DETAIL, "square %d %d out of range, no moves", square.row, square.col);
    unsigned char reply[SQUARE_PAYLOAD_SIZE * MAX_VALID_MOVES];
    for (int k = 0; k < n; ++k) encodeSquare({rows[k], cols[k]}, reply + SQUARE_PAYLOAD_SIZE * k);
    host_.send(i, CH_VALID_MOVES, reply, SQUARE_PAYLOAD_SIZE * n);
}

// A promotion piece names the piece a pawn becomes; a move sent without one
// that needs one becomes a queen.
void Referee::move(int i, const WireMove& m, int promotion) {
    const int fromRow = m.from.row, fromCol = m.from.col, toRow = m.to.row, toCol = m.to.col;
    unsigned char okay = 0;
    if (s_.teams[i] != s_.turn) {
        say(DETAIL, "you dirty bastard %s...its not your turn", s_.names[i].c_str());
        return host_.send(i, CH_MOVE, &okay, 1);
    }
    if (over_) {
        say(DETAIL, "move from %s refused: the game is over", s_.names[i].c_str());
        return host_.send(i, CH_MOVE, &okay, 1);
    }
    if (!onBoard(m.from) || !onBoard(m.to)) {
        say(DETAIL, "move %d %d %d %d out of range, refused", fromRow, fromCol, toRow, toCol);
        return host_.send(i, CH_MOVE, &okay, 1);
    }
    const ChessPiece mover = rules_.at(fromRow, fromCol);
    if (mover.kind == EMPTY || mover.team != s_.teams[i]) {
        say(DETAIL, "%s has no piece on %d %d, move refused", s_.names[i].c_str(), fromRow, fromCol);
        return host_.send(i, CH_MOVE, &okay, 1);
    }
    // A move that comes after the flag fell, before the host's next tick,
    // does not save the game.
    if (s_.timeControl.timed() && clock_.flagFallen(roundTrip(i))) {
        host_.send(i, CH_MOVE, &okay, 1);
        return flagFell();
    }
    if (promotion != EMPTY && promotion != ROOK && promotion != KNIGHT && promotion != BISHOP && promotion != QUEEN) {
        say(DETAIL, "promotion to piece %d refused", promotion);
        return host_.send(i, CH_MOVE, &okay, 1);
    }
    if (s_.allowTakeBack) plies_.push_back({rules_});  // a whole position per move: only where it can be used
    Board before;
    rules_.board(before);
    const bool captureOrPawnMove = isCaptureOrPawnMove(before, fromRow, fromCol, toRow, toCol);
    // The rules' own lines ("invalid move!", "nmoves") go through the host,
    // which may leave them out of a busy server's log.
    const Move played = rules_.completed({fromRow, fromCol, toRow, toCol, promotion});
    const MoveEffect effect = rules_.apply(played);
    if (effect == MoveEffect::Illegal) {
        if (s_.allowTakeBack) plies_.pop_back();
        say(DETAIL, "invalid move!");
        return host_.send(i, CH_MOVE, &okay, 1);
    }
    if (s_.timeControl.timed()) clock_.completeMove(roundTrip(i));
    moves_.push_back(packMove({fromRow, fromCol, toRow, toCol, played.promotion,
                               s_.timeControl.timed() ? clock_.left(s_.teams[i]) : Millis(-1)}));
    seats_[i].offersDraw = false;  // an offer stands until the offerer's next move
    okay = 1;
    host_.send(i, CH_MOVE, &okay, 1);
    unsigned char change[MOVE_PAYLOAD_SIZE];
    encodeMove(m, change);
    host_.sendToBoth(CH_BOARD_CHANGED, change, MOVE_PAYLOAD_SIZE);
    // Castling, en passant and promotion change more than the two squares
    // tell: every player, also one that knows only the basic messages, gets
    // the whole board.
    if (effect == MoveEffect::Special) sendBoardToBoth();
    changeTurns();
    sendClockToAll();
    rules_.recordMove(draws_, captureOrPawnMove);
    if (!s_.allowTakeBack) draws_.forgetUnrepeatable();  // kept only where a take-back may need them
    if (s_.rules == RuleSet::Classic && host_.logsDetails()) {  // only logged: the verdict below decides
        Board board;
        rules_.board(board);
        const int nmoves = legalMoveCount(board, s_.turn);
        say(DETAIL, "nmoves %d", nmoves);
        if (nmoves == 0) say(DETAIL, "nmoves is 0");
    }
    const BoardVerdict verdict = rules_.verdict();
    if (verdict == BoardVerdict::Checkmate) return end({CH_CHECKMATE, wonBy(opponentOf(s_.turn)), ENDING_CHECKMATE});
    if (verdict == BoardVerdict::Stalemate) return end({CH_STALEMATE, OUTCOME_DRAWN, ENDING_STALEMATE});
    if (!s_.automaticDraws) return;
    Board after;
    rules_.board(after);
    const DrawRule rule = draws_.automaticDraw(after);
    for (const auto& e : drawEndings) {
        if (e.rule != rule) continue;
        say(EVENT, "draw by %s", drawRuleName(rule));
        return end({CH_DRAW, OUTCOME_DRAWN, e.ending});
    }
}

void Referee::end(const Ending& e) {
    say(EVENT, "GAME IS OVER");
    say(EVENT, "result: %s by %s", gameOutcomeNames[e.outcome], gameEndingNames[e.ending]);
    const unsigned char reason = uint8_t(e.reason);
    host_.sendToBoth(CH_GAME_OVER, &reason, 1);
    const unsigned char result[RESULT_PAYLOAD_SIZE] = {uint8_t(e.outcome), uint8_t(e.ending)};
    for (int i = 0; i < NUM_SEATS; ++i) notify(i, CH_RESULT, result, RESULT_PAYLOAD_SIZE);
    host_.sendToWatchers(CH_RESULT, result, RESULT_PAYLOAD_SIZE);
    over_ = true;
    for (Seat& seat : seats_) seat.offersDraw = seat.asksRematch = false;
    clock_.stop();
    sendClockToAll();
    host_.ended(e);
}

void Referee::timeRemaining(int i) {
    say(DETAIL, "sending time remaining");
    unsigned char payload[TIMING_PAYLOAD_SIZE];
    encodeDouble(timeLeft(), payload);
    host_.send(i, CH_TIME_REMAINING, payload, TIMING_PAYLOAD_SIZE);
}

void Referee::text(int i, const FrameReader& r) {
    if (r.length() < 0) return;
    char buffer[MESSAGE_BUFFER_SIZE];
    const int len = r.kept();
    std::memcpy(buffer, r.payload(), size_t(len));
    buffer[len] = '\0';
    if (len < r.length()) say(DETAIL, "text of %d bytes cut to %d", r.length(), len);
    say(DETAIL, "SERVER: got text :%s", buffer);
    host_.send(1 - i, CH_TEXT, buffer, len);
    say(DETAIL, "SERVER: sent text :%s", buffer);
}

// A hello with a feature set is answered with the features the server will
// use. The first hello counts: a player back after a drop keeps its set.
void Referee::hello(int i, const FrameReader& r) {
    if (seats_[i].saidHello) return ignored(i, "hello", "already received");
    uint32_t asked = 0;
    decodeHello(r.payload(), r.kept(), asked);
    setFeatures(i, asked);
    say(DETAIL, "%s speaks the extensions (features %#x)", s_.names[i].c_str(), unsigned(seats_[i].features));
    if (r.kept() == 0) return;
    unsigned char answer[FEATURES_PAYLOAD_SIZE];
    encodeInt32(int32_t(seats_[i].features), answer);
    host_.send(i, CH_HELLO, answer, FEATURES_PAYLOAD_SIZE);
    // The opening went out before the hello was read: the rules and the
    // clocks follow now.
    sendRules(i);
    if (!over_) sendClock(i, true);
}

void Referee::clockRequest(int i, const FrameReader& r) {
    if (r.kept() == CLOCK_ROUND_TRIP_SIZE) {
        seats_[i].reportedRoundTrip = Millis(uint32_t(decodeInt32(r.payload())));
        return;
    }
    if (r.kept() != 0) return ignored(i, "time control", "the game has begun");
    unsigned char payload[CLOCK_PAYLOAD_SIZE];
    encodeClock(s_.timeControl.timed() ? wireClock() : WireClock{0, 0, CLOCK_SIDE_NONE}, payload);
    host_.send(i, CH_CLOCK, payload, CLOCK_PAYLOAD_SIZE);
}

void Referee::resign(int i) {
    if (over_) return ignored(i, "resignation", "the game is over");
    say(EVENT, "%s resigns", s_.names[i].c_str());
    end({CH_WITHDRAW, wonBy(opponentOf(s_.teams[i])), ENDING_RESIGNATION});
}

// An offer while the opponent's stands accepts it.
void Referee::drawOffer(int i) {
    if (over_) return ignored(i, "draw offer", "the game is over");
    if (seats_[i].offersDraw) return ignored(i, "draw offer", "its offer stands");
    if (seats_[1 - i].offersDraw) {
        say(EVENT, "%s accepts the draw", s_.names[i].c_str());
        return end({CH_DRAW, OUTCOME_DRAWN, ENDING_AGREEMENT});
    }
    seats_[i].offersDraw = true;
    say(EVENT, "%s offers a draw", s_.names[i].c_str());
    notify(1 - i, CH_DRAW_OFFER);
}

// The second request starts the new game at once.
void Referee::rematch(int i) {
    if (!over_) return ignored(i, "rematch", "the game is running");
    if (seats_[i].asksRematch) return ignored(i, "rematch", "already asked");
    seats_[i].asksRematch = true;
    if (!seats_[1 - i].asksRematch) {
        say(EVENT, "%s asks for a rematch", s_.names[i].c_str());
        return notify(1 - i, CH_REMATCH);
    }
    say(EVENT, "%s accepts the rematch: a new game with the teams swapped", s_.names[i].c_str());
    for (Team& team : s_.teams) team = opponentOf(team);
    open();
}

// Restores the position before the last move with its mover on turn. Offers
// lapse, and a game that had ended goes on. The board is sent whole so that a
// player just mirrors it.
void Referee::takeBack(int i) {
    if (!s_.allowTakeBack) return ignored(i, "take-back", "not allowed in this game");
    if (plies_.empty()) return ignored(i, "take-back", "no move to take back");
    const Ply last = plies_.back();
    plies_.pop_back();
    if (!moves_.empty()) moves_.pop_back();
    draws_.undo();
    rules_ = last.before;
    say(EVENT, "%s takes back the last move%s", s_.names[i].c_str(), over_ ? ", the game goes on" : "");
    over_ = false;
    for (Seat& seat : seats_) seat.offersDraw = seat.asksRematch = false;
    for (int k = 0; k < NUM_SEATS; ++k) notify(k, CH_TAKEBACK);
    sendBoardToBoth();
    s_.turn = opponentOf(last.before.toMove());
    clock_.stop();
    changeTurns();
    sendClockToAll();
}
