#include "app/computer_player.h"

#include <cstdio>
#include <cstring>

#include "app/session.h"
#include "app/outgoing.h"
#include "chess/ai.h"

namespace {

// Set after a move went out; cleared when the turn changes or the server
// refuses the move. An accepting reply is not enough: the board change that
// follows it may arrive a tick later, and a search before then would find the
// same move again.
bool awaitingAnswer = false;
int turnChangesAtSend = 0;
int refusalsAtSend = 0;

// Searches client 0's board for its side; false when the side has no move.
bool searchMove(int& fr, int& fc, int& tr, int& tc) {
    ChessClient& me = clients[0];
    if (!chooseComputerMove(*me.board, me.team, fr, fc, tr, tc)) return false;
    std::printf("%d %d %d %d\n", fr, fc, tr, tc);
    return true;
}

void sendTextLine(const char* text) { sendText(clients[0], text, int(std::strlen(text))); }

}  // namespace

void computerMoveNow() {
    if (!clients[0].board) return;
    int fr, fc, tr, tc;
    if (searchMove(fr, fc, tr, tc)) sendMove(clients[0], fr, fc, tr, tc);
}

void computerPlayerTick() {
    ChessClient& me = clients[0];
    if (awaitingAnswer && (me.turnChanges != turnChangesAtSend || me.moveRefusals != refusalsAtSend))
        awaitingAnswer = false;
    if (!ai || !me.joined || me.team != me.turn || !me.board || awaitingAnswer) return;
    // A side without a move (the game is over) sends nothing, not even the
    // chat lines, so that it does not flood the line every tick.
    int fr, fc, tr, tc;
    if (!searchMove(fr, fc, tr, tc)) return;
    turnChangesAtSend = me.turnChanges;
    refusalsAtSend = me.moveRefusals;
    awaitingAnswer = true;
    sendTextLine("Making my move");
    sendMove(me, fr, fc, tr, tc);
    sendTextLine("Made my move");
}
