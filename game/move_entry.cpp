/*
 * Checks that a move may be played now, reads the typed text against the live position and sends
 * the result. The board is left alone here.
 */
#include "game/move_entry.h"

#include "game/game_actions.h"
#include "game/game_record.h"
#include "game/outgoing.h"
#include "game/replay.h"
#include "game/session.h"

MoveLine& moveLine() {
    static MoveLine line;
    return line;
}

bool playMoveLine(std::string& why) {
    const ChessClient& me = clients[0];
    if (watching || replayActive()) {
        why = "Moves are played in a game, not while watching";
        return false;
    }
    if (!me.board || gameIsOver() || (!localGame && !me.joined)) {
        why = "No game is being played";
        return false;
    }
    if (me.turn != playingSide()) {
        why = "It is not your turn";
        return false;
    }
    // The reader needs the position because short text such as "Nf3" names no starting square.
    const ChessPosition position = livePosition(board, me.turn, RuleSet(me.rules));
    const TypedMove typed = readTypedMove(position, moveLine().text);
    if (!typed.found) {
        why = typed.why;
        return false;
    }
    const Move& m = typed.move;
    // In a local game both sides play here, so the client follows the turn.
    sendMove(clientFor(me.turn), m.fromRow, m.fromCol, m.toRow, m.toCol, m.promotion);
    return true;
}
