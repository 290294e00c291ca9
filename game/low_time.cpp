/*
 * Joins the clock's state to a memory of one turn, so a condition true over many ticks sounds
 * once.
 */
#include "game/low_time.h"

#include "game/hud.h"
#include "game/replay.h"
#include "game/session.h"
#include "sound/game_sounds.h"

bool LowTimeCue::due(bool low, int turn) {
    if (!low || turn == warnedTurn) return false;
    // Marked only when low, so a turn can still warn later.
    warnedTurn = turn;
    return true;
}

void lowTimeTick() {
    static LowTimeCue cue;
    const ChessClient& me = clients[0];
    const bool low = me.hasClock && !replayActive() && runningClockUnder(me, LOW_TIME_SECONDS);
    if (cue.due(low, me.turnChanges)) lowTimeWarning();
}
