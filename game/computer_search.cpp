#include "game/computer_search.h"

#include <cstring>

#include "chess/draws.h"
#include "chess/position.h"
#include "chess/rules.h"

void BackgroundSearch::start(const Board& board, Team side, const LevelSettings& level,
                             const SearchContext& context, const GamePosition* standard) {
    cancel();
    job_ = std::make_unique<Job>();
    Job& job = *job_;
    std::memcpy(job.board, board, sizeof(Board));
    job.side = side;
    job.level = level;
    job.context = context;
    job.context.stop = &job.stop;
    job.standard = standard != nullptr;
    if (standard) job.position = *standard;
    // The worker owns nothing but the job, which outlives it: cancel and
    // collect join before they let the job go.
    thread_ = std::thread([&job] {
        Board copy;
        std::memcpy(copy, job.board, sizeof(Board));
        SearchReport report;
        Answer& answer = job.answer;
        answer.found = job.standard
                           ? chooseMove(chessPositionOf(job.position), job.level, job.context, answer.move, &report)
                           : chooseMove(copy, job.side, job.level, job.context, answer.move, &report);
        answer.resigns = answer.found && resigns(job.board, job.side, job.level, report);
        job.done.store(true, std::memory_order_release);
    });
}

bool BackgroundSearch::collect(Answer& answer) {
    if (!job_ || !job_->done.load(std::memory_order_acquire)) return false;
    if (thread_.joinable()) thread_.join();
    answer = job_->answer;
    job_.reset();
    return true;
}

void BackgroundSearch::cancel() {
    if (!job_) return;
    job_->stop.store(true);
    if (thread_.joinable()) thread_.join();
    job_.reset();
}

void BackgroundSearch::wait() {
    if (thread_.joinable()) thread_.join();
}

SearchContext searchContextOf(const GameRecord& game, bool drawRules) {
    SearchContext context;
    context.drawRules = drawRules;
    Board b;
    std::memcpy(b, game.start.board, sizeof(Board));
    Team mover = game.start.toMove;
    for (const BoardMove& m : game.moves) {
        const ChessPiece& piece = b[m.fromRow * 8 + m.fromCol];
        if (piece.kind == EMPTY || piece.team != mover) break;
        recordMove(context, b, mover, isCaptureOrPawnMove(b, m.fromRow, m.fromCol, m.toRow, m.toCol));
        movePiece(b, m.fromRow, m.fromCol, m.toRow, m.toCol);
        mover = opponentOf(mover);
    }
    return context;
}

GamePosition standardSearchPosition(const GameRecord& game, const Board& shown, Team side) {
    GamePosition position = positionAfterMoves(game, game.moves.size());
    bool inStep = position.rules == RuleSet::Standard && position.toMove == side;
    for (int sq = 0; inStep && sq < BOARD_SQUARES; ++sq)
        inStep = position.board[sq].kind == shown[sq].kind &&
                 (shown[sq].kind == EMPTY || position.board[sq].team == shown[sq].team);
    if (inStep) return position;
    GamePosition fromBoard = initialPosition(RuleSet::Standard);
    std::memcpy(fromBoard.board, shown, sizeof(Board));
    fromBoard.toMove = side;
    fromBoard.castling = 0;
    return fromBoard;
}
