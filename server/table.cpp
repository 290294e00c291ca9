// A game of the public server. The referee rules it; this file keeps the
// seats: who sits where, who is away and since when, who has which token, and
// who watches. Frames that both players receive go to the watchers too.
#include "server/table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chess/rules.h"
#include "math/timestamp.h"
#include "net/round_trip.h"
#include "server/archive_writer.h"
#include "server/cluster_member.h"
#include "server/cluster_relay.h"
#include "net/socket.h"
#include "server/log.h"
#include "net/peertext.h"

namespace {

// Only a finished game comes through here: every outcome but the two wins reads as a draw. The "*"
// of a game without a result is set directly by opened() and shutDown().
const char* resultToken(GameOutcome outcome) {
    switch (outcome) {
        case OUTCOME_WHITE_WON: return "1-0";
        case OUTCOME_BLACK_WON: return "0-1";
        default: return "1/2-1/2";
    }
}

// The kernel's random bit; rand() only when the system has no random bytes.
bool coinFlip() {
    uint8_t byte = 0;
    // Only the lowest bit of the byte counts: 6 gives false, 7 gives true.
    if (!randomBytes(&byte, 1)) return std::rand() & 1;
    return byte & 1;
}

}  // namespace

// The two players take the seats in the order given, but the seat does not tell the colour:
// wherever colour matters, the code asks state_.teams. When the coin says no, the sides the state
// starts with stand.
Table::Table(int number, Connection* first, Connection* second, TableShared& shared, bool automaticDraws,
             const GameTerms& terms)
    : number_(number), shared_(shared), referee_(state_, *this), seats_{first, second} {
    state_.automaticDraws = automaticDraws;
    state_.timeControl = terms.timeControl;
    state_.rules = terms.rules;
    state_.timeSource = shared.timeSource;
    state_.turnStart = getTimeStamp();
    // One random bit decides who plays white, from the tokens' source: an
    // unseeded rand() would repeat the same sides at every start.
    if (coinFlip()) {
        state_.teams[0] = WHITE;
        state_.teams[1] = BLACK;
    }
    for (int i = 0; i < NUM_SEATS; ++i) {
        Connection* c = seats_[i];
        state_.names[i] = seatName(c->name);
        c->role = Connection::PLAYING;
        c->game = number_;
        c->seat = i;
        // Without a hello the referee's features for this seat are left alone, and sendToken()
        // then finds no FEATURE_PUBLIC unless a hello comes later.
        if (c->saidHello) referee_.setFeatures(i, c->features);
    }
}

// Rebuilds a game from the cluster's record. The record is kept by colour, so seat 0 is white and
// seat 1 black here, without a coin. Both seats start empty and away, as if both players had just
// been lost, and resume() fills them.
Table::Table(int number, const ClusterGame& g, TableShared& shared, bool automaticDraws)
    : number_(number), shared_(shared), referee_(state_, *this), seats_{nullptr, nullptr} {
    state_.automaticDraws = automaticDraws;
    state_.timeControl = g.timeControl;
    state_.rules = g.rules;
    state_.timeSource = shared.timeSource;
    state_.teams[0] = WHITE;
    state_.teams[1] = BLACK;
    std::vector<PlayedMove> moves;
    for (size_t k = 0; k < g.moves.size(); ++k) {
        const Move& m = g.moves[k];
        // clockAfter is read only for a timed game; otherwise each move carries -1 as its clock.
        moves.push_back({m.fromRow, m.fromCol, m.toRow, m.toCol, m.promotion,
                         state_.timeControl.timed() ? g.clockAfter[k] : Millis(-1)});
    }
    // The result is kept in valid_ rather than acted on here; the rest of the constructor runs
    // either way.
    valid_ = referee_.restore(moves, g.whiteLeft, g.blackLeft, g.spent);
    // The record counts milliseconds, time_t seconds: 5999 becomes 5.
    started_ = std::time_t(g.started / 1000);
    const Clock::time_point gone = Clock::now() - std::chrono::milliseconds(g.awayMs);
    for (int i = 0; i < NUM_SEATS; ++i) {
        state_.names[i] = seatName(g.names[i]);
        if (g.features[i]) referee_.setFeatures(i, g.features[i]);
        // A token that parses is marked as sent too, so sendToken() does not send it again. One
        // that does not parse leaves both flags false, and the seat has no way back by token.
        tokenLive_[i] = tokenSent_[i] = tokenFromHex(g.tokens[i], tokens_[i]);
        if (tokenLive_[i]) shared_.tokens[tokens_[i]] = {number_, i};
        // A player coming back through another node is relayed here.
        if (tokenLive_[i] && shared_.relay) shared_.relay->tokenGiven(g.tokens[i]);
        markAway(i, "");
        // Must follow markAway(), which sets the time to now: the time already spent away counts
        // against the reconnect window.
        awaySince_[i] = gone;
    }
    // Both went at once: the side to move counts as the first to go (its clock ran).
    awaySince_[state_.turn == WHITE ? 0 : 1] -= std::chrono::milliseconds(1);
    logLine(number_, "%s (white) against %s (black), taken over from node %s at move %zu", name(0), name(1),
            g.referee.c_str(), g.moves.size());
}

// Gives back what the table holds in the shared state: its tokens, the addresses counted for away
// players and its place among the deserted games. The connections are only pointed to, not owned.
Table::~Table() {
    forgetTokens();
    for (int i = 0; i < NUM_SEATS; ++i) clearAway(i);
}

void Table::start() {
    logLine(number_, "%s (white) against %s (black)", name(state_.teams[0] == WHITE ? 0 : 1),
            name(state_.teams[0] == WHITE ? 1 : 0));
    referee_.open();
}

void Table::send(int seat, int type, const void* data, int len) {
    // The accepted move's reply is the first frame that tells of it: in a
    // cluster, it and all after it wait until the store has the move.
    if (type == CH_MOVE && shared_.cluster && len == 1 && static_cast<const unsigned char*>(data)[0] == 1)
        holdAnnouncements();
    // A connection that does not read is closed by the queue (and logged by the loop).
    Connection* c = seats_[seat];
    // A frame for an empty seat is dropped, not kept for later; resume() has the referee reopen
    // the seat instead. When the hold has just begun above, this frame is already behind it.
    if (c && !c->closing) c->queue(type, data, len);
}

void Table::sendToBoth(int type, const void* data, int len) {
    // A move's announcement: the referee has applied it.
    if (type == CH_BOARD_CHANGED && shared_.cluster && referee_.moveCount() > 0) {
        // Plies count from 0: after the fifth move moveCount() is 5 and the move sent to the store
        // is ply 4. moveStored() compares with the same numbering.
        const PlayedMove m = referee_.playedMove(referee_.moveCount() - 1);
        shared_.cluster->moveApplied(number_, int(referee_.moveCount()) - 1,
                                     {m.fromRow, m.fromCol, m.toRow, m.toCol, m.promotion},
                                     referee_.clock().left(WHITE), referee_.clock().left(BLACK));
    }
    send(0, type, data, len);
    send(1, type, data, len);
    sendToWatchers(type, data, len);
}

void Table::sendToWatchers(int type, const void* data, int len) {
    const uint32_t feature = featureOf(type);
    for (Connection* w : watchers_) {
        // A type with feature 0 goes to every watcher; any other only to those whose features
        // include it.
        if (feature != 0 && !(w->features & feature)) continue;
        if (!w->closing) w->queue(type, data, len);
    }
}

// Holds players and watchers alike, so that nobody sees a move the store may not have yet.
// Connections that arrive during the hold are held by resume() and addWatcher() themselves.
void Table::holdAnnouncements() {
    holding_ = true;
    for (Connection* c : seats_)
        if (c) c->hold();
    for (Connection* w : watchers_) w->hold();
}

void Table::moveStored(int ply) {
    // Only the answer for the latest move lifts the hold. With 12 moves played, ply 10 gives 11 <
    // 12 and is ignored; ply 11 releases everyone.
    if (!holding_ || ply + 1 < int(referee_.moveCount())) return;
    holding_ = false;
    for (Connection* c : seats_)
        if (c) c->release();
    for (Connection* w : watchers_) w->release();
}

Millis Table::roundTrip(int seat) { return seats_[seat] ? tcpRoundTripMillis(seats_[seat]->fd) : 0; }

void Table::log(bool detail, const char* line) {
    if (!detail || shared_.verbose) logLine(number_, "%s", line);
}

void Table::tell(int seat, const std::string& text) {
    send(seat, CH_TEXT, text.data(), int(text.size()));
}

// Tokens go only to players that said hello: a player that knows only the
// basic messages would leave on a frame of type 15.
void Table::sendToken(int seat) {
    // Called both when a token is made and when a hello arrives, in whichever order they come;
    // tokenSent_ keeps the same token from going out twice.
    if (!tokenLive_[seat] || tokenSent_[seat] || !(referee_.features(seat) & FEATURE_PUBLIC)) return;
    send(seat, CH_SESSION, tokens_[seat].data(), SESSION_TOKEN_SIZE);
    tokenSent_[seat] = true;
}

void Table::forgetTokens() {
    for (int i = 0; i < NUM_SEATS; ++i) {
        if (tokenLive_[i]) shared_.tokens.erase(tokens_[i]);
        tokenLive_[i] = tokenSent_[i] = false;
    }
}

// A token is good for one return: the seat gets a new one at every opening
// and every resume, and the one before stops working.
void Table::renewToken(int seat) {
    // The old token must leave the map before newSessionToken() writes over its bytes, which are
    // the key to find it by.
    if (tokenLive_[seat]) shared_.tokens.erase(tokens_[seat]);
    tokenLive_[seat] = tokenSent_[seat] = false;
    // On failure both flags stay false: the game goes on, but this seat has no token to return
    // with.
    if (!newSessionToken(tokens_[seat])) {
        logLine(number_, "no random bytes for a session token: %s cannot come back if dropped", name(seat));
        return;
    }
    tokenLive_[seat] = true;
    shared_.tokens[tokens_[seat]] = {number_, seat};
    if (shared_.relay) shared_.relay->tokenGiven(tokenHex(tokens_[seat]));
    sendToken(seat);
}

void Table::opened() {
    started_ = std::time(nullptr);
    result_ = "*";
    ending_ = "";
    for (int i = 0; i < NUM_SEATS; ++i) renewToken(i);
    // Comes after the tokens are renewed, because clusterStart() reads them.
    if (shared_.cluster) shared_.cluster->gameOpened(number_, clusterStart());
}

// Turns seats into colours for the store: if seat 1 is white, white is 1 and black's fields come
// from seat 1 - 1 = 0.
ClusterGameStart Table::clusterStart() const {
    ClusterGameStart g;
    g.rules = state_.rules;
    g.timeControl = state_.timeControl;
    const int white = state_.teams[0] == WHITE ? 0 : 1;
    g.white = name(white);
    g.black = name(1 - white);
    g.whiteToken = tokenHex(tokenKey(tokens_[white]));
    g.blackToken = tokenHex(tokenKey(tokens_[1 - white]));
    g.whiteFeatures = referee_.features(white);
    g.blackFeatures = referee_.features(1 - white);
    return g;
}

void Table::ended(const Ending& e) {
    forgetTokens();
    for (int i = 0; i < NUM_SEATS; ++i) clearAway(i);
    // Sets result_, which the cluster is told next, so the two cannot be swapped.
    record(resultToken(e.outcome), gameEndingNames[e.ending]);
    if (shared_.cluster) shared_.cluster->gameEnded(number_, result_);
}

void Table::record(const char* result, const char* ending) {
    result_ = result;
    ending_ = ending;
    // The result and ending are set before this return, since they are needed even when no archive
    // is kept.
    if (!shared_.archive) return;
    ArchivedGame g;
    g.number = number_;
    const int white = state_.teams[0] == WHITE ? 0 : 1;
    g.white = name(white);
    g.black = name(1 - white);
    g.started = started_;
    g.ended = std::time(nullptr);
    g.result = result;
    g.ending = ending;
    g.rules = state_.rules;
    g.timeControl = state_.timeControl;
    for (const PlayedMove& m : referee_.moves()) {
        g.moves.push_back({m.fromRow, m.fromCol, m.toRow, m.toCol, m.promotion});
        // A timed game has one clock entry for each move, at the same index; an untimed one leaves
        // the list empty.
        if (state_.timeControl.timed()) g.clocks.push_back(m.clockAfter);
    }
    shared_.archive->submit(std::move(g));
}

void Table::helloFrom(int seat) { sendToken(seat); }

// Empties the seat without closing the connection. Lifting the hold matters: otherwise the frames
// queued during it would stay stuck once the table no longer knows the connection.
void Table::release(int seat) {
    Connection* c = seats_[seat];
    seats_[seat] = nullptr;
    if (!c) return;
    c->release();
    c->role = Connection::NEW;
    c->game = 0;
    c->seat = -1;
}

void Table::markAway(int seat, const std::string& address) {
    away_[seat] = true;
    awaySince_[seat] = Clock::now();
    std::snprintf(awayFrom_[seat], sizeof awayFrom_[seat], "%s", address.c_str());
    shared_.addresses.add(awayFrom_[seat]);  // counted as kept, so that clearAway takes off the same
    countDeserted();
}

void Table::clearAway(int seat) {
    // Makes the call harmless for a seat that is not away, so callers can loop over both seats and
    // each address added is removed once.
    if (!away_[seat]) return;
    away_[seat] = false;
    shared_.addresses.remove(awayFrom_[seat]);
    awayFrom_[seat][0] = '\0';
    countDeserted();
}

// Changes the shared count only when this game's own state flips. With 3 deserted games, the
// second player leaving makes it 4, a repeated call leaves it at 4, and a return brings it back to
// 3.
void Table::countDeserted() {
    const bool deserted = away_[0] && away_[1] && running();
    if (deserted == countedDeserted_) return;
    countedDeserted_ = deserted;
    shared_.deserted += deserted ? 1 : -1;
}

// Both players have gone. A game without a move is not worth keeping: it is
// aborted and not archived. Past the cap on deserted games, the one who left
// first loses at once.
void Table::endDeserted() {
    if (referee_.moveCount() == 0) {
        logLine(number_, "both players have gone before the first move: the game is aborted");
        done_ = true;
        if (shared_.cluster) shared_.cluster->gameEnded(number_, "*");
        forgetTokens();
        for (int i = 0; i < NUM_SEATS; ++i) clearAway(i);
        return;
    }
    // This game is already in the count, since markAway() ran first. With a cap of 100, the
    // hundredth deserted game still waits and the next one ends at once.
    if (shared_.deserted <= shared_.maxDeserted) return;
    const int first = awaySince_[0] <= awaySince_[1] ? 0 : 1;
    logLine(number_, "%d games already wait for both their players: the game ends, %s left first",
            shared_.maxDeserted, name(first));
    referee_.end({CH_WITHDRAW, state_.teams[first] == WHITE ? OUTCOME_BLACK_WON : OUTCOME_WHITE_WON, ENDING_ABANDONED});
}

void Table::seatLost(int seat) {
    const std::string who = name(seat);
    // Copied before release(), which empties the seat; markAway() still needs the address.
    const std::string address = seats_[seat] ? seats_[seat]->address : "";
    release(seat);
    if (!running()) {
        logLine(number_, "%s has left", who.c_str());
        tell(1 - seat, who + " has left");
        return;
    }
    markAway(seat, address);
    // Its clock goes on running: the flag may end the game first.
    double wait = shared_.reconnectWindow;
    const double clockLeft = double(referee_.clock().left(state_.teams[seat])) / 1000.0;
    // Only the notice uses this shorter time: with a 60 s window and 12.4 s on the clock it says
    // 12 s. The deadline itself, in awayDeadline(), is the full window.
    if (state_.timeControl.timed() && clockLeft < wait) wait = clockLeft;
    char text[256];
    std::snprintf(text, sizeof text, "%s is away; the game waits %.0f s for a return", who.c_str(), wait);
    logLine(number_, "%s", text);
    tell(1 - seat, text);
    if (away_[0] && away_[1]) endDeserted();
}

// Unlike seatLost(), this neither marks the seat away nor touches the game's result, so no return
// is waited for.
void Table::leave(int seat) {
    logLine(number_, "%s leaves the table to play someone else", name(seat));
    tell(1 - seat, std::string(name(seat)) + " has left");
    release(seat);
}

void Table::quit(int seat) {
    logLine(number_, "%s quits", name(seat));
    if (running()) {
        done_ = true;
        forgetTokens();
        const bool whiteQuit = state_.teams[seat] == WHITE;
        record(whiteQuit ? "0-1" : "1-0", gameEndingNames[ENDING_ABANDONED]);
        if (shared_.cluster) shared_.cluster->gameEnded(number_, result_);
    }
    // Must come before the loop: send() skips a connection that is closing and an empty seat.
    send(1 - seat, CH_QUIT, nullptr, 0);
    for (int i = 0; i < NUM_SEATS; ++i) {
        // Marked before release(), which drops the pointer to the connection.
        if (seats_[i]) seats_[i]->markClosing();
        release(i);
        clearAway(i);
    }
}

void Table::resume(int seat, Connection* c) {
    if (Connection* old = seats_[seat]) {
        logLine(number_, "%s is back in a new connection, the old one is closed", name(seat));
        // Resets the old connection's role, game and seat before it closes, so its end is not
        // taken for the loss of the seat its successor now holds.
        release(seat);
        old->markClosing();
    }
    seats_[seat] = c;
    // Before the referee reopens the seat: the frames that follow may show a move the store has
    // not confirmed.
    if (holding_) c->hold();
    c->role = Connection::PLAYING;
    c->game = number_;
    c->seat = seat;
    c->name = name(seat);
    // It had a token, so it said hello before: its features stay the seat's.
    c->saidHello = true;
    c->features = referee_.features(seat);
    clearAway(seat);
    referee_.reopen(seat);
    renewToken(seat);
    if (shared_.cluster && tokenLive_[seat])
        shared_.cluster->tokenRenewed(number_, state_.teams[seat] == WHITE, tokenHex(tokenKey(tokens_[seat])),
                                      referee_.features(seat));
    logLine(number_, "%s is back", name(seat));
    tell(1 - seat, std::string(name(seat)) + " is back");
}

// When both windows have closed, the player who left first has abandoned the game.
void Table::checkAway(Clock::time_point now) {
    int gone = -1;
    for (int i = 0; i < NUM_SEATS; ++i) {
        if (!away_[i] || !running()) continue;
        if (std::chrono::duration<double>(now - awaySince_[i]).count() < shared_.reconnectWindow) continue;
        // Of those past the window the earliest to leave is chosen. With a 60 s window, seat 0
        // away for 65 s and seat 1 for 70 s, seat 1 loses.
        if (gone < 0 || awaySince_[i] < awaySince_[gone]) gone = i;
    }
    if (gone < 0) return;
    logLine(number_, "%s did not come back within %.0f s: the game is abandoned", name(gone), shared_.reconnectWindow);
    referee_.end({CH_WITHDRAW, state_.teams[gone] == WHITE ? OUTCOME_BLACK_WON : OUTCOME_WHITE_WON, ENDING_ABANDONED});
}

// The earliest moment at which checkAway() can find someone overdue, or max() when the game is not
// running or nobody is away.
Clock::time_point Table::awayDeadline() const {
    Clock::time_point due = Clock::time_point::max();
    if (!running()) return due;
    const auto window = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(shared_.reconnectWindow));
    for (int i = 0; i < NUM_SEATS; ++i)
        if (away_[i] && awaySince_[i] + window < due) due = awaySince_[i] + window;
    return due;
}

void Table::addWatcher(Connection* c) {
    c->role = Connection::WATCHING;
    c->game = number_;
    watchers_.push_back(c);
    // Held before the first frame is queued, so a spectator who arrives during a hold does not see
    // the unconfirmed move on the board ahead of the others.
    if (holding_) c->hold();
    const int white = state_.teams[0] == WHITE ? 0 : 1;
    char reply[2 * NAME_SIZE + 32];
    std::snprintf(reply, sizeof reply, "white %s against %s", name(white), name(1 - white));
    c->queue(CH_JOIN, reply, int(std::strlen(reply)));
    if (c->features & FEATURE_RULES) {
        const unsigned char rules = uint8_t(state_.rules);
        c->queue(CH_RULES, &rules, RULES_PAYLOAD_SIZE);
    }
    // A spectator gets the position as it stands, not the moves that led to it; later frames come
    // through sendToWatchers().
    Board board;
    referee_.board(board);
    unsigned char squares[BOARD_PAYLOAD_SIZE];
    encodeBoard(board, squares);
    c->queue(CH_BOARD, squares, BOARD_PAYLOAD_SIZE);
    const unsigned char turn = uint8_t(state_.turn);
    c->queue(CH_CHANGE_TURN, &turn, 1);
    unsigned char left[TIMING_PAYLOAD_SIZE];
    encodeDouble(referee_.timeLeft(), left);
    c->queue(CH_TIME_REMAINING, left, TIMING_PAYLOAD_SIZE);
    if (state_.timeControl.timed() && (c->features & FEATURE_CLOCK)) {
        unsigned char clock[CLOCK_START_PAYLOAD_SIZE];
        // clockPayload() fills the buffer and returns its length; as an argument it is evaluated
        // before queue() runs, so the bytes are there in time.
        c->queue(CH_CLOCK, clock, referee_.clockPayload(clock, true));
    }
    logLine(number_, "a spectator from %s watches", c->address);
}

void Table::removeWatcher(Connection* c) {
    for (size_t k = 0; k < watchers_.size(); ++k) {
        if (watchers_[k] != c) continue;
        watchers_.erase(watchers_.begin() + long(k));
        break;
    }
    // The connection stays open for another use, so it must not carry this table's hold along.
    c->release();
    c->role = Connection::NEW;
    c->game = 0;
}

void Table::shutDown() {
    if (running()) {
        done_ = true;
        forgetTokens();
        // Recorded as it stands: "*" means no winner, and being away does not cost a player the
        // game here.
        record("*", "unfinished");
        if (shared_.cluster) shared_.cluster->gameEnded(number_, result_);
    }
    static const char notice[] = "the server is shutting down";
    for (int i = 0; i < NUM_SEATS; ++i) {
        tell(i, notice);
        send(i, CH_QUIT, nullptr, 0);
        // After the notice and the quit frame, because send() queues nothing on a closing
        // connection.
        if (seats_[i]) seats_[i]->markClosing();
        release(i);
    }
    letWatchersGo(notice);
}

void Table::letWatchersGo(const std::string& notice) {
    for (Connection* w : watchers_) {
        w->release();
        w->queue(CH_TEXT, notice.data(), int(notice.size()));
        w->queue(CH_QUIT, nullptr, 0);
        w->markClosing();
        w->role = Connection::NEW;
        w->game = 0;
    }
    watchers_.clear();
}

bool Table::finished() const {
    // An empty seat is not enough: a player who is away may still return. Watchers do not count,
    // so a table can be finished while some remain.
    return !seats_[0] && !seats_[1] && !away_[0] && !away_[1] && (referee_.over() || done_);
}

// Names are checked at join; escaped here as well, a tab or a line end can
// never make a field or a game of its own.
std::string Table::listing() const {
    const int white = state_.teams[0] == WHITE ? 0 : 1;
    return std::to_string(number_) + "\t" + escapeControls(name(white)) + "\t" + escapeControls(name(1 - white)) +
           "\t" + std::to_string(referee_.moveCount()) + "\n";
}

// A sliding window for each seat. With 3 lines in 10 s and lines at 0, 4 and 8 s, one at 9 s is
// refused; at 10.5 s the first has aged out and the line passes.
bool Table::chatAllowed(int seat, int lines, double windowSeconds, Clock::time_point now) {
    std::vector<Clock::time_point>& recent = chat_[seat];
    size_t old = 0;
    while (old < recent.size() && std::chrono::duration<double>(now - recent[old]).count() > windowSeconds) ++old;
    // Times are added in order, so the old ones are all at the front and one erase removes them.
    recent.erase(recent.begin(), recent.begin() + long(old));
    // A refused line is not recorded, so repeated attempts do not lengthen the wait.
    if (int(recent.size()) >= lines) return false;
    recent.push_back(now);
    return true;
}
