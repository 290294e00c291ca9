#include "game/handlers.h"

#include <cstdio>
#include <string>

#include "game/animation.h"
#include "game/game_actions.h"
#include "clock/time_control.h"
#include "game/game_record.h"
#include "game/hosting.h"
#include "game/hud.h"
#include "game/move_cue.h"
#include "game/result_text.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "sound/game_sounds.h"
#include "widgets/game_panels.h"

namespace {

int facing = WHITE;  // the side whose end of the board the view shows

// Record, offers, selection and panels as a new game has them.
void beginGame(const ChessClient& client) {
    const bool white = client.team == WHITE;
    std::string whiteName = white ? client.name : client.opponentName;
    std::string blackName = white ? client.opponentName : client.name;
    if (watching) watchedPlayers(client, whiteName, blackName);
    beginRecord(whiteName, blackName);
    // Only the game this window hosts has a time control it knows.
    if (localGame || hostedServerPort() != 0) setRecordTimeControl(hostedTime);
    resetGameActions();
    selPos[0] = selPos[1] = -1;
    clients[0].numValidMoves = 0;
}

// A draw, or a win or loss from this window's side; a spectator hears the
// winner's tune.
Cue endCue(const ChessClient& client, GameOutcome outcome) {
    if (outcome == OUTCOME_DRAWN) return Cue::Draw;
    const int winner = outcome == OUTCOME_WHITE_WON ? WHITE : BLACK;
    return watching || client.team == winner ? Cue::Win : Cue::Loss;
}

}  // namespace

void faceSide(int team) {
    if (team == facing) return;
    facing = team;
    animSwapTurns();
}

void onConnected(ChessClient* client) {
    postMessage("Game on !!!!");
    faceSide(client->team);
    beginGame(*client);
}

void onLocalGameBegins(ChessClient* client) { beginGame(*client); }

void onCapture(ChessClient*, ChessPiece captured, ChessPiece capturer) {
    char text[256];
    if (watching)
        std::snprintf(text, sizeof text, "%s takes %s's %s", sideName(capturer.team), sideName(captured.team),
                      pieceName(captured.kind));
    else if (capturer.team == clients[0].team)
        std::snprintf(text, sizeof text, "you got %s's %s", clients[0].opponentName, pieceName(captured.kind));
    else
        std::snprintf(text, sizeof text, "%s got your %s", clients[0].opponentName, pieceName(captured.kind));
    postMessage(text);
}

void onText(ChessClient* client, char* text) {
    // A spectator's server tells who speaks; a player's opponent is the one who does.
    playCue(Cue::Chat);
    if (watching || !client->opponentName[0]) return showChatText(text);
    showChatText((std::string(client->opponentName) + ": " + text).c_str());
}

void onGameOver(ChessClient*, CH_GAME_OVER_REASON reason) {
    char text[64];
    const int r = int(reason);
    std::snprintf(text, sizeof text, "Game Over (%s)",
                  r >= 0 && r < NUM_GAME_OVER_REASONS ? gameOverReasonNames[r] : "unknown");
    postMessage(text);
}

void onMove(ChessClient*, const ChessPiece (&before)[64], WireMove move) {
    const ChessClient& me = clients[0];
    if (me.hasClock) recordClocks(me.clockMillis);
    // A game joined elsewhere has the control its server sent with the clocks.
    if (me.timeControl.timed()) setRecordTimeControl(me.timeControl);
    recordMove(before, move, RuleSet(me.rules));
    playCue(moveCue(before, move));
    // Castling is the king's move two columns: its rook slides too.
    const ChessPiece& mover = before[move.from.row * 8 + move.from.col];
    const int columns = move.to.col - move.from.col;
    if (RuleSet(me.rules) == RuleSet::Standard && mover.kind == KING && (columns == 2 || columns == -2))
        startCastlingRook(move.from.row, columns > 0 ? 7 : 0, move.from.row, columns > 0 ? 5 : 3);
    noteMoveBy(before[move.from.row * 8 + move.from.col].team);
}

void onResult(ChessClient* client, GameOutcome outcome, GameEnding ending) {
    const std::string headline = resultHeadline(outcome, ending);
    std::printf("result: %s\n", headline.c_str());
    // In place of the game-over reason just posted: "WithDraw" would read as
    // a withdrawal where a player resigned.
    postMessage(headline.c_str());
    playCue(endCue(*client, outcome));
    cancelResign();
    if (client->hasClock) recordClocks(client->clockMillis);
    if (client->board) recordResult(outcome, ending, *client->board, client->turn, RuleSet(client->rules));
}

void onNotice(ChessClient* client, int type) {
    if (type == CH_DRAW_OFFER) {
        noteDrawOffered();
        playCue(Cue::DrawOffer);
    }
    // The client itself withdraws a result and the offers on a take-back.
    if (type != CH_TAKEBACK || client != &clients[0]) return;
    takeBackRecordedMove();
    resetGameActions();
    ai = 0;
    computerBoth = 0;
    selPos[0] = selPos[1] = -1;
    client->numValidMoves = 0;
    // A capture cut short leaves light 1 where its swing had taken it.
    if (client->animating && client->animCaptured.kind != EMPTY) lpos1 = Vec3<float>(0, 1, 0);
    client->animating = 0;
    postMessage("Move taken back");
}

void makePlayerClient() {
    clients[0].sock.close();
    clients[0] = ChessClient(&board, userName, onConnected, onCapture, onText, onGameOver);
}

void attachGameHandlers(int local) {
    clients[0].onMove = onMove;
    clients[0].onResult = onResult;
    clients[0].onNotice = onNotice;
    if (!local) return;
    clients[0].onConnected = onLocalGameBegins;
    clients[1].onNotice = onNotice;
}
