#include "game/replay.h"

#include <cstring>

#include "game/hud.h"
#include "game/result_text.h"
#include "game/session.h"
#include "chess/draws.h"
#include "chess/position.h"
#include "chess/taken_square.h"
#include "math/timestamp.h"
#include "record/notation.h"

namespace {

struct Replay {
    bool active = false;
    GameRecord game;
    std::vector<std::string> san;
    int ply = 0;
    bool autoplay = false;
    double sinceStep = 0;  // seconds since autoplay's last step
    bool ended = false;  // the game has a result; outcome and ending are read from it
    GameOutcome outcome = OUTCOME_DRAWN;
    GameEnding ending = ENDING_AGREEMENT;
};

Replay replay;

// The position after the first `ply` moves, and the side then to move.
Team positionAfter(int ply, Board& b) {
    const ChessPosition p = positionAfterMoves(replay.game, size_t(ply));
    std::memcpy(b, p.board, sizeof(Board));
    return p.toMove;
}

// A drawn game ended by a rule when its last position shows one, else by
// agreement; a won game by mate when the loser is mated, else the loser
// resigned, or left when the record says the game was abandoned.
GameEnding endingOf(const GameRecord& game, GameOutcome outcome) {
    ChessPosition p = game.start;
    DrawTracker draws;
    draws.reset(p);
    for (const BoardMove& m : game.moves) {
        const bool resets = isCaptureOrPawnMove(p.board, m.fromRow, m.fromCol, m.toRow, m.toCol);
        applyMove(p, m);
        draws.recordMove(p, resets);
    }
    const GameState over = gameState(p);
    if (outcome != OUTCOME_DRAWN) {
        if (over == GameState::Checkmate) return ENDING_CHECKMATE;
        return game.termination == "abandoned" ? ENDING_ABANDONED : ENDING_RESIGNATION;
    }
    if (over == GameState::Stalemate) return ENDING_STALEMATE;
    switch (draws.automaticDraw(p.board)) {
        case DrawRule::InsufficientMaterial: return ENDING_INSUFFICIENT_MATERIAL;
        case DrawRule::Repetition: return ENDING_REPETITION;
        case DrawRule::FiftyMoves: return ENDING_FIFTY_MOVES;
        default: return ENDING_AGREEMENT;
    }
}

// Long names are cut so that the status line stays clear of the clock.
constexpr size_t STATUS_NAME_LENGTH = 12;

void showPly(int ply) {
    const int last = int(replay.game.moves.size());
    replay.ply = ply < 0 ? 0 : ply > last ? last : ply;
    positionAfter(replay.ply, board);
    clients[0].animating = 0;
}

}  // namespace

void startReplay(const GameRecord& game) {
    replay.autoplay = false;
    replay = Replay();
    replay.active = true;
    replay.game = game;
    replay.san = sanOfMoves(game);
    replay.ended = outcomeOfPgnResult(game.result, replay.outcome);
    if (replay.ended) replay.ending = endingOf(game, replay.outcome);
    showPly(0);
}

bool replayActive() { return replay.active; }

void replayGoTo(int ply) {
    if (replay.active) showPly(ply);
}

constexpr double AUTOPLAY_SECONDS = 1.0;  // per move

void toggleReplayAutoplay() {
    if (!replay.active) return;
    replay.autoplay = !replay.autoplay;
    replay.sinceStep = 0;
    if (replay.autoplay && replay.ply >= int(replay.game.moves.size())) showPly(0);
}

bool replayAutoplaying() { return replay.active && replay.autoplay; }

void advanceReplayAutoplay(double elapsed) {
    if (!replayAutoplaying()) return;
    replay.sinceStep += elapsed;
    if (replay.sinceStep < AUTOPLAY_SECONDS) return;
    replay.sinceStep -= AUTOPLAY_SECONDS;
    replayStep(1);
    if (replay.ply >= int(replay.game.moves.size())) replay.autoplay = false;
}

void replayStep(int plies) {
    if (!replay.active) return;
    const int from = replay.ply;
    Board before;
    positionAfter(from, before);
    showPly(from + plies);
    if (replay.ply != from + 1) return;
    const BoardMove& m = replay.game.moves[size_t(from)];
    ChessClient& a = clients[0];
    a.animFromRow = m.fromRow;
    a.animFromCol = m.fromCol;
    a.animToRow = m.toRow;
    a.animToCol = m.toCol;
    a.animPiece = before[m.fromRow * 8 + m.fromCol];
    const int takenAt = takenSquare(before, replay.game.start.rules == RuleSet::Standard, m.fromRow, m.fromCol,
                                    m.toRow, m.toCol);
    a.animCaptured = before[takenAt];
    a.animCapturedRow = takenAt / 8;
    a.animCapturedCol = takenAt % 8;
    a.animStart = getTimeStamp();
    a.animating = 1;
}

int replayPly() { return replay.ply; }
const GameRecord& replayGame() { return replay.game; }
const std::vector<std::string>& replayMoves() { return replay.san; }

bool replayEnding(GameOutcome& outcome, GameEnding& ending) {
    if (!replay.ended) return false;
    outcome = replay.outcome;
    ending = replay.ending;
    return true;
}

std::string replayStatusLine() {
    return "Replay " + std::to_string(replay.ply) + "/" + std::to_string(replay.game.moves.size()) + ": " +
           shownName(replay.game.white, STATUS_NAME_LENGTH) + " vs " + shownName(replay.game.black, STATUS_NAME_LENGTH) +
           replayClocksText(replay.game, size_t(replay.ply));
}

std::string replayClocksText(const GameRecord& game, size_t ply) {
    // Each side's clock as its last move up to ply left it.
    int64_t left[2] = {NO_CLOCK, NO_CLOCK};
    Team mover = game.start.toMove;
    for (size_t i = 0; i < ply && i < game.clocks.size(); ++i) {
        if (game.clocks[i] != NO_CLOCK) left[mover] = game.clocks[i];
        mover = opponentOf(mover);
    }
    std::string text;
    for (Team side : {WHITE, BLACK})
        if (left[side] != NO_CLOCK)
            text += std::string(side == WHITE ? "  W " : "  B ") + clockTimeText(double(left[side]) / 1000);
    return text;
}
