#include "game/game_actions.h"

#include <string>

#include "game/computer_player.h"
#include "game/connect.h"
#include "game/handlers.h"
#include "game/outgoing.h"
#include "game/result_text.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "widgets/game_buttons.h"
#include "widgets/game_panels.h"
#include "widgets/level_chooser.h"
#include "widgets/nbutton.h"
#include "widgets/question_widget.h"
#include "widgets/result_banner.h"

namespace {

struct ActionState {
    bool resignAsked = false;    // waiting for the confirmation
    bool drawOffered = false;    // this player's offer stands (networked game)
    bool drawDeclined = false;   // the standing offer to this window was declined
    bool rematchAsked = false;
    bool seekingOpponent = false;  // a join went out for a new opponent
};

ActionState actions;

void post(const std::string& text) { postMessage(text.c_str()); }

// A game this window plays (a spectator plays none) that has not ended.
bool gameInPlay() { return clients[0].joined && !watching && !gameIsOver(); }

// After a game the public server seats a player who joins again with a new
// opponent; a server whose connection is gone is connected to afresh.
void findNewOpponent() {
    ChessClient& me = clients[0];
    if (me.joined) {
        sendJoin(me);
        actions.seekingOpponent = true;
        return post("Looking for a new opponent...");
    }
    reconnect();
}

void resign() {
    actions.resignAsked = false;
    if (!gameInPlay()) return;
    sendResign(clientFor(playingSide()));
}

// The question's buttons answer what it asks: a resignation, else a draw offer.
void answerYes(NButton*, int) {
    if (actions.resignAsked)
        resign();
    else if (drawOfferedTo() >= 0)
        drawKey();
}

void answerNo(NButton*, int) {
    if (actions.resignAsked)
        cancelResign();
    else
        declineDraw();
}

// A level chosen in the panel is kept for the next start, as the view options are.
void chooseLevelInPanel(int step) {
    stepComputerLevel(step);
    saveSettings();
}

}  // namespace

bool gameIsOver() { return clients[0].gameOver || clients[0].resultOutcome >= 0; }

void resignKey() {
    if (actions.resignAsked) return resign();
    if (!gameInPlay()) return post("No game to resign");
    actions.resignAsked = true;
}

void confirmKey() {
    if (actions.resignAsked) resign();
}

void cancelResign() { actions.resignAsked = false; }

bool resignPending() { return actions.resignAsked; }

namespace {

// The client whose opponent's offer stands, declined or not: a declined
// offer still stands until the offering side moves, and D still accepts it.
int standingOfferTo() {
    if (!gameInPlay()) return -1;
    if (clients[0].drawOffered) return 0;
    if (localGame && clients[1].drawOffered) return 1;
    return -1;
}

}  // namespace

int drawOfferedTo() { return actions.drawDeclined ? -1 : standingOfferTo(); }

void drawKey() {
    if (!gameInPlay()) return post("No game to offer a draw in");
    const int offeredTo = standingOfferTo();
    if (offeredTo >= 0) {
        sendDrawOffer(clients[offeredTo]);
        clients[offeredTo].drawOffered = 0;
        return post("Draw accepted");
    }
    if (localGame) {
        const int side = clients[0].turn;
        sendDrawOffer(clientFor(side));
        return post(std::string(sideName(side)) + " offers a draw: " + sideName(opponentOf(side)) +
                    ", press D to accept");
    }
    if (actions.drawOffered) return post("Your draw offer stands");
    actions.drawOffered = true;
    sendDrawOffer(clients[0]);
    post("You offer a draw");
}

void declineDraw() {
    const int offeredTo = drawOfferedTo();
    actions.drawDeclined = true;
    // The offer's own hint ("press D to accept") must not outlive the answer.
    if (offeredTo >= 0) post(localGame ? std::string(sideName(clients[offeredTo].team)) + " declines the draw" : "Draw declined");
}

void rematchKey() {
    std::string host;
    int port = 0;
    if (!clients[0].joined && !clients[0].awaitingJoin && !localGame && lastServer(host, port)) return reconnect();
    if (!clients[0].joined) return post("Not connected");
    if (watching) return post("Spectators ask for no rematch");
    if (!gameIsOver()) return post("A rematch can be asked for once the game is over");
    if (localGame) {
        sendRematch(clients[0]);
        sendRematch(clients[1]);
        return post("New game");
    }
    if (!rematchPossible()) return findNewOpponent();
    if (actions.rematchAsked) return;
    actions.rematchAsked = true;
    sendRematch(clients[0]);
    if (clients[0].rematchOffered) post("Rematch accepted");
}

bool rematchPossible() {
    const ChessClient& me = clients[0];
    return localGame || (me.joined && !watching && me.resultEnding != ENDING_ABANDONED);
}

bool seekingOpponent() { return actions.seekingOpponent; }

void reconnect() {
    std::string host;
    int port = 0;
    if (localGame || !lastServer(host, port)) return;
    makePlayerClient();
    attachGameHandlers(0);
    resetGameActions();
    post("Connecting to " + host + ":" + std::to_string(port) + "...");
    if (watching)
        watchGame(clients[0], host.c_str(), port);
    else
        connectClient(clients[0], host.c_str(), port);
    if (!connectProblem().empty()) post(connectProblem());
}

void takeBackKey() {
    if (!localGame) return post("Moves are taken back in local games only");
    ai = 0;
    computerBoth = 0;
    selPos[0] = selPos[1] = -1;
    clients[0].numValidMoves = 0;
    sendTakeBack(clients[0]);
}

void computerPlayerKey() {
    ai = ai ? 0 : 1;
    if (!localGame) return;
    aiTeam = clients[0].turn;
    post(ai ? std::string("The computer plays ") + sideName(aiTeam) : "The computer player is off");
}

void computerBothKey() {
    if (!localGame) return post("The computer plays both sides in local games only");
    computerBoth = computerBoth ? 0 : 1;
    post(computerBoth ? "The computer plays both sides" : "The computer stops playing both sides");
}

void showComputerPlayer() {
    if (levelChooser) levelChooser->showLevel(computerPlayerName().c_str());
}

void stepComputerLevel(int step) {
    if (computerEngineInUse())
        return post("The computer player is " + computerPlayerName() + ": set its strength with --engine-option");
    constexpr int count = int(sizeof levels / sizeof levels[0]);
    int at = 0;
    while (at < count && std::string(levels[at].name) != computerLevel.name) ++at;
    at = ((at + step) % count + count) % count;
    computerLevel = levels[at];
    showComputerPlayer();
    post("Computer player: " + levelLabel(computerLevel));
}

bool ownDrawOfferStands() { return actions.drawOffered && gameInPlay(); }
bool ownRematchAsked() { return actions.rematchAsked; }

void resetGameActions() { actions = ActionState(); }

void noteMoveBy(int team) {
    // An offer stands until the offering side's next move.
    if (team == clients[0].team) actions.drawOffered = false;
    if (localGame && team != clients[1].team) clients[1].drawOffered = 0;
}

void noteDrawOffered() { actions.drawDeclined = false; }

void connectGameButtons() {
    if (gameButtons) {
        gameButtons->resign->callback = [](NButton*, int) { resignKey(); };
        gameButtons->drawOffer->callback = [](NButton*, int) { drawKey(); };
        gameButtons->rematch->callback = [](NButton*, int) { rematchKey(); };
        gameButtons->takeBack->callback = [](NButton*, int) { takeBackKey(); };
    }
    if (levelChooser) {
        showComputerPlayer();
        levelChooser->lower->callback = [](NButton*, int) { chooseLevelInPanel(-1); };
        levelChooser->higher->callback = [](NButton*, int) { chooseLevelInPanel(1); };
    }
    if (resultBanner) resultBanner->rematch->callback = [](NButton*, int) { rematchKey(); };
    if (questionWidget) {
        questionWidget->yes->callback = answerYes;
        questionWidget->no->callback = answerNo;
    }
}
