/*
 * Derives what the panels and the board marks show from the live game or from the replay, keeping
 * no state of its own. updateGamePanels refreshes the banner, the question and the move list from
 * scratch on every call, so a changed game needs no separate notice here. The banner, the move
 * list and squareMarks prefer an active replay to the live game, while the question looks at the
 * live clients alone.
 */
#include "app/game_view.h"

#include <string>

#include "app/game_actions.h"
#include "app/game_record.h"
#include "app/replay.h"
#include "app/result_text.h"
#include "app/session.h"
#include "chess/rules.h"
#include "widgets/game_panels.h"
#include "widgets/move_list.h"
#include "widgets/question_widget.h"
#include "widgets/result_banner.h"

namespace {

// What the banner of a game in play says under its headline: the player's
// own result, then what can be done next.
std::string nextStep(GameOutcome outcome) {
    const ChessClient& me = clients[0];
    if (localGame) return "Press N or click rematch for a new game";
    std::string text = personalResult(outcome, me.team);
    if (!text.empty()) text += ". ";
    const std::string opponent = me.opponentName[0] ? me.opponentName : "Your opponent";
    // The closed connection is tested before the rematch states, because an offer can't be
    // answered without it. An opponent's request is shown as long as this player has not asked
    // too.
    if (!me.joined) return text + "The connection is closed";
    if (me.rematchOffered && !ownRematchAsked()) return text + opponent + " asks for a rematch: press N to accept";
    if (ownRematchAsked()) return text + "Rematch asked, waiting for " + opponent;
    return text + "Press N or click rematch to play again";
}

void updateBanner() {
    GameOutcome outcome;
    GameEnding ending;
    if (replayActive()) {
        // The ply counts moves already played, so a game of 40 moves shows its result at ply 40
        // and hides it again on a step back to 39.
        const bool atEnd = replayPly() == int(replayGame().moves.size());
        if (atEnd && replayEnding(outcome, ending))
            resultBanner->show(resultHeadline(outcome, ending), "Left and Right step through the moves", false);
        else
            resultBanner->hide();
        return;
    }
    const ChessClient& me = clients[0];
    // A negative outcome means that the game has no result yet, so it must be ruled out before the
    // casts to the enums.
    if (me.resultOutcome < 0) return resultBanner->hide();
    outcome = GameOutcome(me.resultOutcome);
    ending = GameEnding(me.resultEnding);
    resultBanner->show(resultHeadline(outcome, ending), nextStep(outcome), me.joined != 0);
}

// One widget serves both questions. A pending resignation comes first, and a draw offer that still
// stands appears at a later update, once the resignation is settled.
void updateQuestion() {
    if (resignPending()) {
        // In a local game this window plays both sides, so the side on turn is the one that
        // resigns.
        const int side = localGame ? clients[0].turn : clients[0].team;
        questionWidget->ask("Resign", std::string("Resign the game as ") + sideName(side) + "?", "resign (y)",
                            "cancel");
        return;
    }
    const int offeredTo = drawOfferedTo();
    if (offeredTo < 0) return questionWidget->hide();
    const ChessClient& c = clients[offeredTo];
    const std::string text = localGame ? std::string(sideName(opponentOf(c.team))) + " offers " +
                                             sideName(c.team) + " a draw"
                                       : std::string(c.opponentName) + " offers a draw";
    questionWidget->ask("Draw offer", text, "accept (D)", "decline");
}

void updateMoveList() {
    if (replayActive()) {
        const GameRecord& game = replayGame();
        // A game may start from a position with Black to move, so the numbering follows its start
        // position instead of assuming White and move 1.
        moveList->setMoves(replayMoves(), game.start.toMove == BLACK, game.start.fullMoveNumber);
        // After three plies the last move played has index 2. At ply 0 this gives -1, the same
        // value the live game passes below.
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

// A panel whose pointer is null is skipped without holding up the others.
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
        // kingSquare must come first: it fills row and col only on success, and a board without
        // that king skips the check test.
        if (kingSquare(board, team, row, col) && incheck(board, team)) {
            marks.checkRow = row;
            marks.checkCol = col;
        }
    }
    return marks;
}
