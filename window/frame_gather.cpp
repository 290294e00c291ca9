#include "window/frame_gather.h"

#include <cstdio>

#include "chess/rule_set.h"
#include "game/computer_player.h"
#include "game/game_actions.h"
#include "game/game_view.h"
#include "window/callbacks.h"
#include "window/player_camera.h"
#include "window/gl_resources.h"
#include "game/hud.h"
#include "game/low_time.h"
#include "game/move_entry.h"
#include "game/replay.h"
#include "game/result_text.h"
#include "game/session.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "math/timestamp.h"

namespace {

constexpr double WARNING_FLASH_SECONDS = 1.5;

// Red while a running clock is under 10 seconds; as it passes 10 seconds the
// clocks first blink for a moment, as the warning sound plays (game/low_time.h).
bool clockShownRed(const ChessClient& me) {
    static bool wasLow = true;
    static timeval warnedAt{};
    const bool low = runningClockUnder(me, LOW_TIME_SECONDS);
    if (low && !wasLow) warnedAt = getTimeStamp();
    wasLow = low;
    const double since = secondsBetween(warnedAt, getTimeStamp());
    return low && (since >= WARNING_FLASH_SECONDS || long(since * 6) % 2 == 0);
}

// Joined once on the current connection: an end of it is a lost connection.
bool joinedOnce = false;

StatusFacts statusFacts() {
    const ChessClient& me = clients[0];
    if (me.joined) joinedOnce = true;
    if (me.awaitingJoin && !me.joined) joinedOnce = false;
    StatusFacts facts;
    facts.networkGame = !localGame && !watching;
    facts.watching = watching != 0;
    facts.gameOver = gameIsOver();
    if (me.resultOutcome >= 0) facts.result = resultHeadline(GameOutcome(me.resultOutcome), GameEnding(me.resultEnding));
    facts.connectionLost = joinedOnce && !me.joined && !me.awaitingJoin;
    facts.thinking = computerPlayerThinking();
    facts.standardRules = me.rules == int(RuleSet::Standard);
    return facts;
}

void gatherTexts(HeadUpTexts& texts) {
    const ChessClient& me = clients[0];
    const StatusFacts facts = statusFacts();
    texts.extentX = hudExtentX();
    texts.extentY = hudExtentY();
    if (replayActive())
        std::snprintf(texts.status, sizeof texts.status, "%s", replayStatusLine().c_str());
    else
        formatStatusLine(me, texts.status, sizeof texts.status, facts);
    // The clock stops where it stood once the game is over or the connection gone.
    static char clock[sizeof texts.clock] = "";
    if (!(me.joined && facts.gameOver) && !facts.connectionLost)
        formatClock(me.turnDeadline, getTimeStamp(), clock, sizeof clock);
    std::snprintf(texts.clock, sizeof texts.clock, "%s", clock);
    if (me.hasClock && !replayActive()) {
        // The game clocks replace the turn clock; they stop with the server's last frame.
        std::snprintf(texts.clock, sizeof texts.clock, "%s", gameClocksText(me).c_str());
        texts.clockUrgent = clockShownRed(me);
    }
    formatPing(me.ping, texts.ping, sizeof texts.ping);
    if (typing) texts.chatLine = chatBuffer;
    if (moveLine().open && !typing) {
        texts.chatLine = moveLine().text.c_str();
        texts.linePrompt = "Move: ";
    }
    if (vm) {
        texts.message = vm->text;
        texts.messageX = float(vm->x);
        texts.messageY = float(vm->y);
        // Not over the options panel in the middle: under the status line.
        if (drawOptions) texts.messageY = hudExtentY() - 0.4f;
    }
}

}  // namespace

Destinations selectedDestinations() {
    Destinations d;
    const ChessClient& me = clients[0];
    const bool answered = me.validMovesFor.row == selPos[0] && me.validMovesFor.col == selPos[1];
    if (selPos[0] < 0 || selPos[1] < 0 || !answered) return d;
    d.count = me.numValidMoves < MAX_VALID_MOVES ? me.numValidMoves : MAX_VALID_MOVES;
    if (d.count < 0) d.count = 0;
    for (int i = 0; i < d.count; ++i) {
        d.rows[i] = me.validMoveRows[i];
        d.cols[i] = me.validMoveCols[i];
    }
    d.mover = me.turn;
    return d;
}

FrameView gatherFrame() {
    FrameView frame;
    frame.board = board;
    frame.resources = sceneResources();
    frame.camera = cameraView();
    frame.light0 = lpos0;
    frame.light1 = lpos1;
    frame.selRow = selPos[0];
    frame.selCol = selPos[1];
    frame.destinations = selectedDestinations();
    frame.marks = squareMarks();
    frame.dragged = draggedPiece();
    frame.drawShadows = drawShadows;
    frame.drawLabels = drawLabels;
    frame.drawCoordinates = drawCoordinates;
    frame.perPixel = haveFP && drawSpec;
    gatherTexts(frame.texts);
    return frame;
}
