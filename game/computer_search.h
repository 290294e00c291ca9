#pragma once
// The computer player's search on a worker thread, so that the window keeps
// drawing and answering while it thinks. The shell starts a search on a copy
// of the board, looks on later timer ticks whether it has finished, and sends
// the move itself; a search whose position is gone is cancelled and its move
// dropped. Nothing here touches the window or the connections.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chess/engine.h"
#include "chess/position.h"
#include "record/pgn.h"

class BackgroundSearch {
public:
    BackgroundSearch() = default;
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;
    ~BackgroundSearch() { cancel(); }

    // Starts a search of `side` on a copy of `board`, after cancelling any
    // search still held.
    // A standard game's search gets its whole position (castling rights, en
    // passant square); a classic game's needs only the board.
    void start(const Board& board, Team side, const LevelSettings& level, const SearchContext& context,
               const ChessPosition* standard = nullptr);

    // A search was started and neither collected nor cancelled.
    bool busy() const { return job_ != nullptr; }
    // The board and side the held search was started for (busy only).
    const Board& board() const { return job_->board; }
    Team side() const { return job_->side; }

    // What a finished search found: its move, unless the side had none; and
    // whether the level gives the game up instead (chess/engine.h: resigns).
    // An outside engine that failed leaves its message in `error` instead.
    struct Answer {
        Move move{-1, -1, -1, -1};
        bool found = false;
        bool resigns = false;
        std::string error;
    };

    // Any other way to find the move (an outside engine): `find` runs on the
    // worker thread and should return soon once `stop` becomes true.
    using Finder = std::function<Answer(const std::atomic<bool>& stop)>;
    void start(const Board& board, Team side, Finder find);
    // False while the search runs (or none is held). Once it has finished:
    // true with its answer, and the search is no longer held.
    bool collect(Answer& answer);

    // Asks a running search to stop, waits for it and drops its move. The
    // engine's levels stop at once; the classic search runs to its end.
    void cancel();

    // Waits until the held search has finished (tests).
    void wait();

private:
    struct Job {
        Board board;
        Team side;
        Finder find;
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        Answer answer;
    };
    std::unique_ptr<Job> job_;
    std::thread thread_;
};

// What the engine needs to know of the game besides the board: the positions
// since the last capture or pawn move of the recorded game, with or without
// the automatic draws. The record holds only legal moves; one that does not
// move a piece of the side on turn (a record out of step) ends it there.
SearchContext searchContextOf(const GameRecord& game, bool drawRules);

// The position of a standard game to search: the record's, when the record
// is in step with the board shown, else the board with no castling or en
// passant rights.
ChessPosition standardSearchPosition(const GameRecord& game, const Board& shown, Team side);

// What an outside engine is told of the game: the record's start and moves
// when they lead to the board shown with `side` to move, else the board shown
// alone (no castling or en passant rights), in the game's rules.
struct EngineQuestion {
    ChessPosition start;
    std::vector<Move> moves;
};
EngineQuestion engineQuestionOf(const GameRecord& game, const Board& shown, Team side, RuleSet rules);
