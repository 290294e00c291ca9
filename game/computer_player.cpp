#include "game/computer_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "clock/move_budget.h"
#include "game/computer_search.h"
#include "game/external_engine.h"
#include "game/game_actions.h"
#include "game/game_record.h"
#include "game/hosting.h"
#include "game/outgoing.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/visual_message.h"
#include "math/timestamp.h"

namespace {

// Playing both sides, the computer lets each move be seen before the next:
// a short pause, or the whole slide of a capture.
constexpr double BOTH_SIDES_PAUSE = 0.4;
constexpr double LONGEST_ANIMATION = 2.0;

// Set after a move went out; cleared when the turn changes or the server
// refuses the move. An accepting reply is not enough: the board change that
// follows it may arrive a tick later, and a search before then would find the
// same move again.
bool awaitingAnswer = false;
int turnChangesAtSend = 0;
int refusalsAtSend = 0;
int senderAtSend = 0;

BackgroundSearch search;
bool searchIsOneShot = false;  // the key's move: client 0's side, on turn or not

// The outside engine, when one was given; it plays in place of the levels
// from its greeting until it fails.
std::unique_ptr<ExternalEngine> engine;
bool engineGiven = false;
bool engineGreeted = false;  // its name was shown

// An outside engine that thinks with no clock gets the level's time per move, or this.
constexpr long long ENGINE_MOVE_MS = 1000;

// A side that had no move on this board is not searched again until it changes.
bool noMoveKnown = false;
Board noMoveBoard;
Team noMoveSide = BLACK;

void sendTextLine(ChessClient& client, const char* text) { sendText(client, text, int(std::strlen(text))); }

// The side the computer moves for now, if any: both sides of a local game
// when it plays both, else client 0's side while it is on turn. Never once
// the game is over: the server would refuse every move.
bool computerSideOnTurn(Team& side) {
    const ChessClient& me = clients[0];
    if (!me.joined || !me.board || me.gameOver || me.resultOutcome >= 0) return false;
    if (localGame && computerBoth) {
        side = me.turn;
        return true;
    }
    const int aiSide = localGame ? aiTeam : me.team;
    if (ai && aiSide == me.turn) {
        side = me.turn;
        return true;
    }
    return false;
}

bool stillShowingLastMove(const ChessClient& me) {
    const double since = secondsSince(me.animStart);
    return since < BOTH_SIDES_PAUSE || (me.animating && since < LONGEST_ANIMATION);
}

bool sameBoard(const Board& a, const Board& b) { return std::memcmp(a, b, sizeof(Board)) == 0; }

uint64_t nextSeed() {
    static std::mt19937_64 seeds{std::random_device{}()};
    return seeds();
}

// The increment of the game's clock: the hosted game's own, else the one the
// server's opening clock frame gave (none when the server did not say).
Millis clockIncrement(const ChessClient& me) {
    if (localGame || hostedServerPort() != 0) return hostedTime.increment;
    return me.timeControl.increment;
}

// What "go" tells the engine: both clocks of a timed game, else the level's time per move.
uci::GoClock engineClock(const ChessClient& me) {
    uci::GoClock clock;
    clock.moveTimeMs = computerLevel.moveTimeMs > 0 ? computerLevel.moveTimeMs : ENGINE_MOVE_MS;
    if (!me.hasClock) return clock;
    const Millis increment = clockIncrement(me);
    for (Team side : {WHITE, BLACK}) {
        clock.timeMs[side] = (long long)(me.clockSecondsLeft(side) * 1000);
        clock.incrementMs[side] = increment;
    }
    return clock;
}

void startEngineSearch(Team side) {
    const ChessClient& me = clients[0];
    const EngineQuestion question = engineQuestionOf(currentRecord(), *me.board, side, RuleSet(me.rules));
    const uci::GoClock clock = engineClock(me);
    search.start(*me.board, side, [question, clock](const std::atomic<bool>& stop) {
        BackgroundSearch::Answer answer;
        // A side without a move is not asked: an engine answers "0000", which is no move to play.
        ChessPosition position = question.start;
        for (const Move& m : question.moves) applyMove(position, m);
        if (legalMoves(position).empty()) return answer;
        answer.found = engine->bestMove(question.start, question.moves, clock, answer.move, answer.error, &stop);
        if (answer.found) answer.error.clear();
        return answer;
    });
}

// The engine is in use (greeting or ready): the levels wait for it.
bool engineInUse() {
    if (!engineGiven) return false;
    const ExternalEngine::State state = engine->state();
    return state == ExternalEngine::State::Starting || state == ExternalEngine::State::Ready;
}

// The engine failed: one message in the window and the log, and the computer player off.
void engineFailed(const std::string& why) {
    engineGiven = false;
    engine->stop();
    ai = 0;
    computerBoth = 0;
    const std::string message = "The engine failed: " + why + "; the computer player is off";
    std::printf("%s\n", message.c_str());
    postMessage(message.c_str(), PROBLEM_SECONDS);
    showComputerPlayer();
}

// Shows the engine's name once it has greeted, or says why it could not.
void watchEngine() {
    if (!engineGiven) return;
    const ExternalEngine::State state = engine->state();
    if (state == ExternalEngine::State::Failed) return engineFailed(engine->error());
    if (state != ExternalEngine::State::Ready || engineGreeted) return;
    engineGreeted = true;
    std::printf("computer player: %s\n", engine->name().c_str());
    showComputerPlayer();
}

// The level that plays this move: in a timed game a level with a clock per
// move (5 to 8) thinks no longer than the game clock allows, so that it never
// loses on time and keeps its own strength while time is plentiful.
LevelSettings levelOnTheClock(const ChessClient& me, Team side) {
    LevelSettings level = computerLevel;
    if (!me.hasClock || level.classic || level.moveTimeMs <= 0) return level;
    const Millis increment = clockIncrement(me);
    const Millis left = Millis(me.clockSecondsLeft(side) * 1000);
    level.moveTimeMs = int(std::min<Millis>(level.moveTimeMs, moveBudget(MoveClock{left, increment, 0})));
    return level;
}

void startSearch(Team side, bool oneShot) {
    const ChessClient& me = clients[0];
    if (noMoveKnown && side == noMoveSide && sameBoard(*me.board, noMoveBoard)) return;
    if (engineGiven) {
        if (engine->state() != ExternalEngine::State::Ready) return;
        searchIsOneShot = oneShot;
        startEngineSearch(side);
        return;
    }
    SearchContext context = searchContextOf(currentRecord(), automaticDraws);
    context.seed = nextSeed();
    searchIsOneShot = oneShot;
    if (RuleSet(me.rules) == RuleSet::Standard) {
        const ChessPosition position = standardSearchPosition(currentRecord(), *me.board, side);
        search.start(*me.board, side, levelOnTheClock(me, side), context, &position);
        return;
    }
    search.start(*me.board, side, levelOnTheClock(me, side), context);
}

// Whether the held search is still wanted: its board is the one shown and
// its side is still to be moved for. Otherwise the game moved on (a move, a
// take-back, a new game, the end) and its move must not go out.
bool searchStillWanted() {
    const ChessClient& me = clients[0];
    if (!me.board || !sameBoard(*me.board, search.board())) return false;
    if (searchIsOneShot) return playingSide() == search.side();
    Team side;
    return !awaitingAnswer && computerSideOnTurn(side) && side == search.side();
}

// A key's move whose board changed while it was being found (the opponent's
// move came in) is found again on the new board: the key press was for a
// move, and dropping it would leave the player waiting for nothing.
bool searchAgainForKey() {
    const ChessClient& me = clients[0];
    return searchIsOneShot && me.board && me.joined && !me.gameOver && me.resultOutcome < 0 &&
           playingSide() == search.side();
}

// The held search's share of a tick: drops it when it is no longer wanted
// (or starts the key's search again on the new board), else sends its move
// once it has one.
void collectSearch() {
    if (!searchStillWanted()) {
        const bool again = searchAgainForKey();
        search.cancel();
        if (again) startSearch(playingSide(), true);
        return;
    }
    const Team side = search.side();
    Board searched;
    std::memcpy(searched, search.board(), sizeof(Board));
    BackgroundSearch::Answer answer;
    if (!search.collect(answer)) return;
    if (!answer.error.empty()) return engineFailed(answer.error);
    const Move& m = answer.move;
    // A side without a move (the game is over) sends nothing, not even the
    // chat lines, so that it does not flood the line.
    if (!answer.found) {
        noMoveKnown = true;
        noMoveSide = side;
        std::memcpy(noMoveBoard, searched, sizeof(Board));
        return;
    }
    std::printf("%d %d %d %d\n", m.fromRow, m.fromCol, m.toRow, m.toCol);
    ChessClient& me = clients[0];
    if (searchIsOneShot) {
        sendMove(clientFor(side), m.fromRow, m.fromCol, m.toRow, m.toCol, m.promotion);
        return;
    }
    // In a local game the move goes out through the client of the side to move.
    senderAtSend = localGame && me.team != side ? 1 : 0;
    ChessClient& sender = clients[senderAtSend];
    turnChangesAtSend = me.turnChanges;
    refusalsAtSend = sender.moveRefusals;
    awaitingAnswer = true;
    if (answer.resigns) {
        // The move follows the resignation: a server that knows resignations
        // ends the game and refuses it, one that does not plays it.
        std::printf("the computer resigns\n");
        sendTextLine(sender, "I resign");
        sendResign(sender);
    }
    sendTextLine(sender, "Making my move");
    sendMove(sender, m.fromRow, m.fromCol, m.toRow, m.toCol, m.promotion);
    sendTextLine(sender, "Made my move");
}

}  // namespace

void startComputerEngine(const uci::EngineSetup& setup, const RuleSet* rules) {
    std::printf("starting the engine %s\n", setup.command.c_str());
    engineGiven = true;
    engineGreeted = false;
    stopComputerPlayer();
    engine = std::make_unique<ExternalEngine>();
    engine->start(setup, rules);
}

std::string computerPlayerName() {
    if (engineGiven && engine->state() == ExternalEngine::State::Ready) return engine->name();
    if (engineGiven) return "starting the engine";
    return levelLabel(computerLevel);
}

bool computerEngineInUse() { return engineInUse(); }

void computerMoveNow() {
    if (!clients[0].board || search.busy()) return;
    startSearch(playingSide(), true);
}

void computerPlayerTick() {
    watchEngine();
    ChessClient& me = clients[0];
    if (awaitingAnswer && (me.turnChanges != turnChangesAtSend ||
                           clients[senderAtSend].moveRefusals != refusalsAtSend))
        awaitingAnswer = false;
    if (search.busy()) {
        collectSearch();
        return;
    }
    Team side;
    if (awaitingAnswer || !computerSideOnTurn(side)) return;
    if (localGame && computerBoth && stillShowingLastMove(me)) return;
    startSearch(side, false);
}

bool computerPlayerThinking() { return search.busy(); }

void waitForComputerPlayer() { search.wait(); }

void stopComputerPlayer() {
    search.cancel();
    if (engine) engine->stop();
}
