#include "app/computer_player.h"

#include <cstdio>
#include <cstring>

#include "app/session.h"
#include "app/outgoing.h"
#include "chess/ai.h"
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

// Searches client 0's board for `side`; false when the side has no move.
bool searchMove(Team side, int& fr, int& fc, int& tr, int& tc) {
    ChessClient& me = clients[0];
    if (!chooseComputerMove(*me.board, side, fr, fc, tr, tc)) return false;
    std::printf("%d %d %d %d\n", fr, fc, tr, tc);
    return true;
}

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
    if (ai && me.team == me.turn) {
        side = me.team;
        return true;
    }
    return false;
}

bool stillShowingLastMove(const ChessClient& me) {
    const double since = secondsSince(me.animStart);
    return since < BOTH_SIDES_PAUSE || (me.animating && since < LONGEST_ANIMATION);
}

}  // namespace

void computerMoveNow() {
    if (!clients[0].board) return;
    int fr, fc, tr, tc;
    if (searchMove(clients[0].team, fr, fc, tr, tc)) sendMove(clients[0], fr, fc, tr, tc);
}

void computerPlayerTick() {
    ChessClient& me = clients[0];
    if (awaitingAnswer && (me.turnChanges != turnChangesAtSend ||
                           clients[senderAtSend].moveRefusals != refusalsAtSend))
        awaitingAnswer = false;
    Team side;
    if (awaitingAnswer || !computerSideOnTurn(side)) return;
    if (localGame && computerBoth && stillShowingLastMove(me)) return;
    // A side without a move (the game is over) sends nothing, not even the
    // chat lines, so that it does not flood the line every tick.
    int fr, fc, tr, tc;
    if (!searchMove(side, fr, fc, tr, tc)) return;
    // In a local game the move goes out through the client of the side to move.
    senderAtSend = localGame && me.team != side ? 1 : 0;
    ChessClient& sender = clients[senderAtSend];
    turnChangesAtSend = me.turnChanges;
    refusalsAtSend = sender.moveRefusals;
    awaitingAnswer = true;
    sendTextLine(sender, "Making my move");
    sendMove(sender, fr, fc, tr, tc);
    sendTextLine(sender, "Made my move");
}
