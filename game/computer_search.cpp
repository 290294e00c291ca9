/*
 * Runs one move search at a time on a worker thread and prepares positions for it from the
 * recorded game. A started search lives in a job holding its own copy of the board; the owner then
 * polls for the answer or cancels, and both join the thread before the job is freed. The job and
 * thread handles have no lock, so the calls that start, collect and cancel belong on one thread.
 * The functions after the class replay the record, and two of them fall back to the bare board
 * when the replay does not match it.
 */
#include "game/computer_search.h"

#include <cstring>

#include "chess/draws.h"
#include "chess/position.h"
#include "chess/rules.h"

void BackgroundSearch::start(const Board& board, Team side, const LevelSettings& level,
                             const SearchContext& context, const ChessPosition* standard) {
    Board copy;
    std::memcpy(copy, board, sizeof(Board));
    const bool isStandard = standard != nullptr;
    const ChessPosition position = isStandard ? *standard : ChessPosition{};
    // Everything is captured by value because the caller's arguments may be gone while the worker
    // still runs. The stop pointer is set inside, since the job that owns the flag does not exist
    // yet here.
    start(board, side, [copy, side, level, context, isStandard, position](const std::atomic<bool>& stop) {
        SearchContext stoppable = context;
        stoppable.stop = &stop;
        SearchReport report;
        Answer answer;
        Board searched;  // the search may move pieces about on its board
        std::memcpy(searched, copy, sizeof(Board));
        answer.found = isStandard ? chooseMove(position, level, stoppable, answer.move, &report)
                                  : chooseMove(searched, side, level, stoppable, answer.move, &report);
        answer.resigns = answer.found && resigns(copy, side, level, report);
        return answer;
    });
}

void BackgroundSearch::start(const Board& board, Team side, Finder find) {
    // Must come first: assigning to a std::thread that is still joinable ends the program, and the
    // old worker still uses the old job.
    cancel();
    job_ = std::make_unique<Job>();
    Job& job = *job_;
    std::memcpy(job.board, board, sizeof(Board));
    job.side = side;
    job.find = std::move(find);
    // The worker owns nothing but the job, which outlives it: cancel and
    // collect join before they let the job go.
    thread_ = std::thread([&job] {
        job.answer = job.find(job.stop);
        // Pairs with the acquire load in collect, so whoever sees done as true also sees the whole
        // answer.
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
    // Joins but keeps the job, so busy() stays true and the next collect delivers the answer. This
    // is why collect and cancel test joinable() first.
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
        // Has to precede movePiece: the capture test needs the target square as it was before the
        // move.
        recordMove(context, b, mover, isCaptureOrPawnMove(b, m.fromRow, m.fromCol, m.toRow, m.toCol));
        movePiece(b, m.fromRow, m.fromCol, m.toRow, m.toCol);
        mover = opponentOf(mover);
    }
    return context;
}

ChessPosition standardSearchPosition(const GameRecord& game, const Board& shown, Team side) {
    ChessPosition position = positionAfterMoves(game, game.moves.size());
    bool inStep = position.rules == RuleSet::Standard && position.toMove == side;
    // The team is compared on occupied squares only; a leftover team value on an empty square is
    // no mismatch.
    for (int sq = 0; inStep && sq < BOARD_SQUARES; ++sq)
        inStep = position.board[sq].kind == shown[sq].kind &&
                 (shown[sq].kind == EMPTY || position.board[sq].team == shown[sq].team);
    if (inStep) return position;
    ChessPosition fromBoard = startPosition(RuleSet::Standard);
    std::memcpy(fromBoard.board, shown, sizeof(Board));
    fromBoard.toMove = side;
    // A bare board cannot show whether a king or rook has moved, so no castling is granted.
    fromBoard.castling = 0;
    return fromBoard;
}

EngineQuestion engineQuestionOf(const GameRecord& game, const Board& shown, Team side, RuleSet rules) {
    EngineQuestion question{game.start, game.moves};
    ChessPosition position = question.start;
    bool inStep = position.rules == rules;
    // Stops at the first move that applyMove rejects, which sends the question to the bare-board
    // fallback.
    for (size_t i = 0; inStep && i < question.moves.size(); ++i) inStep = applyMove(position, question.moves[i]);
    inStep = inStep && position.toMove == side;
    for (int sq = 0; inStep && sq < BOARD_SQUARES; ++sq)
        inStep = position.board[sq].kind == shown[sq].kind &&
                 (shown[sq].kind == EMPTY || position.board[sq].team == shown[sq].team);
    if (inStep) return question;
    question.start = startPosition(rules);
    std::memcpy(question.start.board, shown, sizeof(Board));
    question.start.toMove = side;
    question.start.castling = 0;
    // The recorded moves lead from the recorded start; replayed from the shown board they would be
    // applied twice.
    question.moves.clear();
    return question;
}
