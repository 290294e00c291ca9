/*
 * Works out the banner, question, move list and board marks afresh from the session, offers,
 * record and replay state, keeping nothing of its own between frames. updateGamePanels runs the
 * three panel updates and skips a panel whose pointer is null. For the banner and the move list an
 * active replay takes precedence over the live game, while the question ignores it. squareMarks
 * makes the same choice between replay and record for the last move, but looks for check on the
 * shown board.
 */
#include "game/game_view.h"

#include <string>

#include "game/connect.h"
#include "game/game_actions.h"
#include "game/game_record.h"
#include "game/hud.h"
#include "game/replay.h"
#include "game/result_text.h"
#include "game/session.h"
#include "chess/rules.h"
#include "widgets/game_panels.h"
#include "widgets/move_list.h"
#include "widgets/question_widget.h"
#include "widgets/result_banner.h"

namespace {

constexpr size_t PANEL_NAME_LENGTH = 10;  // a longer name would run out of the panels

std::string opponentShown(const ChessClient& client) {
    return client.opponentName[0] ? shownName(client.opponentName, PANEL_NAME_LENGTH) : "Your opponent";
}

// What the banner of a game in play says under its headline: the player's
// own result, and what can be done next.
void showResult(GameOutcome outcome, GameEnding ending) {
    const ChessClient& me = clients[0];
    const std::string headline = resultHeadline(outcome, ending);
    // The returns go by precedence: a local game has no opponent to wait for, a spectator has no
    // result of their own, and a search under way replaces the rematch choices. Only what passes
    // them all can speak of a rematch.
    if (localGame) return resultBanner->show(headline, "", "Press N for a new game", me.joined != 0);
    if (watching) return resultBanner->show(headline, "", "", false);
    const std::string opponent = opponentShown(me);
    const std::string personal = personalResult(outcome, me.team);
    if (seekingOpponent()) return resultBanner->show(headline, personal, "Looking for a new opponent...", false);
    if (!rematchPossible()) {
        const std::string why = me.joined ? opponent + " has left" : "The connection is closed";
        return resultBanner->show(headline, personal, why + ": press N to find a new opponent", true,
                                  "new opponent (N)");
    }
    std::string hint = "Press N for a rematch";
    // The player's own request is tested first, so when both sides have asked the hint still says
    // it is waiting.
    if (ownRematchAsked())
        hint = "Rematch asked: waiting for " + opponent;
    else if (me.rematchOffered)
        hint = opponent + " asks for a rematch (N)";
    resultBanner->show(headline, personal, hint, true);
}

// Without a connection and without a game: why, and the way to try again.
void showConnectionProblem() {
    const ChessClient& me = clients[0];
    // Hiding here also clears a banner left by an earlier frame, such as one for a game that has
    // since been replaced.
    if (localGame || me.joined || me.awaitingJoin || connectProblem().empty())
        return resultBanner->hide();
    resultBanner->show("Not connected", connectProblem(), "Press N to try again", true, "try again (N)",
                       "Connection");
}

void updateBanner() {
    GameOutcome outcome;
    GameEnding ending;
    if (replayActive()) {
        // The ply counts moves already made, so it equals the number of moves only at the final
        // position; stepping back one move hides the result again.
        const bool atEnd = replayPly() == int(replayGame().moves.size());
        if (atEnd && replayEnding(outcome, ending))
            resultBanner->show(resultHeadline(outcome, ending), "", "Left and Right step through the moves", false);
        else
            resultBanner->hide();
        return;
    }
    const ChessClient& me = clients[0];
    // A negative outcome means that no result stands, so the casts below see only real ones.
    if (me.resultOutcome < 0) return showConnectionProblem();
    showResult(GameOutcome(me.resultOutcome), GameEnding(me.resultEnding));
}

void updateQuestion() {
    if (resignPending()) {
        // One person plays both sides of a local game, so the side on turn is the one that
        // resigns.
        const int side = localGame ? clients[0].turn : clients[0].team;
        questionWidget->ask("Resign", std::string("Resign the game as ") + sideName(side) + "?", "resign (y)",
                            "cancel");
        return;
    }
    const int offeredTo = drawOfferedTo();
    if (offeredTo < 0) return questionWidget->hide();
    const ChessClient& c = clients[offeredTo];
    // The client found is the one asked, so in a local game the side offering is its opponent.
    const std::string text = localGame ? std::string(sideName(opponentOf(c.team))) + " offers " +
                                             sideName(c.team) + " a draw"
                                       : opponentShown(c) + " offers a draw";
    questionWidget->ask("Draw offer", text, "accept (D)", "decline");
}

void updateMoveList() {
    if (replayActive()) {
        const GameRecord& game = replayGame();
        moveList->setMoves(replayMoves(), game.start.toMove == BLACK, game.start.fullMoveNumber);
        // Marks count from 0: after ply 1 move 0 is marked, and at the start position the -1 marks
        // nothing, as in a live game.
        moveList->setMarked(replayPly() - 1);
        return;
    }
    const GameRecord& game = currentRecord();
    moveList->setMoves(recordedMoves(), game.start.toMove == BLACK, game.start.fullMoveNumber);
    moveList->setMarked(-1);
}

// The square of the king of `team`, or false when it has none.
bool kingSquare(const ChessPiece* b, int team, int& row, int& col) {
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        if (b[sq].kind == KING && b[sq].team == team) {
            row = sq / 8;
            col = sq % 8;
            return true;
        }
    }
    return false;
}

}  // namespace

void updateGamePanels() {
    if (resultBanner) updateBanner();
    if (questionWidget) updateQuestion();
    if (moveList) updateMoveList();
}

SquareMarks squareMarks() {
    SquareMarks marks;
    const GameRecord& game = replayActive() ? replayGame() : currentRecord();
    const int shown = replayActive() ? replayPly() : int(game.moves.size());
    if (shown > 0) {
        const BoardMove& m = game.moves[size_t(shown - 1)];
        marks.lastMove = 1;
        marks.fromRow = m.fromRow;
        marks.fromCol = m.fromCol;
        marks.toRow = m.toRow;
        marks.toCol = m.toCol;
    }
    for (int team : {WHITE, BLACK}) {
        int row, col;
        // The king must be found first, since row and col are set only then. A board without one
        // of the kings gets no check mark for that side.
        if (kingSquare(board, team, row, col) && incheck(board, team)) {
            marks.checkRow = row;
            marks.checkCol = col;
        }
    }
    return marks;
}
