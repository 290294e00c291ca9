#pragma once
// The computer player at a level of chess/levels.h. chooseMove may run on a
// worker thread: it writes nothing but its results, and the board it is given
// must stay unchanged (a copy the caller owns) until it returns.
#include <atomic>
#include <cstdint>
#include <vector>

#include "chess/board.h"
#include "chess/levels.h"
#include "chess/move.h"
#include "chess/position.h"

// What the search needs to know besides the board.
struct SearchContext {
    uint64_t seed = 0;       // chooses among near-best moves on the weak levels
    bool drawRules = true;   // the automatic draws of chess/draws.h end games
    // positionKey of every position since the last capture or pawn move, oldest
    // first, the one on the board left out: repeating one of them draws.
    std::vector<uint64_t> earlierPositions;
    int pliesSinceCaptureOrPawnMove = 0;
    // Set to true: levels 1 to 8 return the best move found so far; classic runs to its end.
    const std::atomic<bool>* stop = nullptr;
};

// Identifies a position (every square's kind and team, and the side to move) for earlierPositions.
uint64_t positionKey(const Board& board, Team toMove);

// Brings context up to date with a move that `mover` is about to make from `before`.
void recordMove(SearchContext& context, const Board& before, Team mover, bool captureOrPawnMove);

// The same for a position of either rule set; a standard position's key holds
// its castling rights and en passant square too.
uint64_t positionKey(const ChessPosition& position);
void recordMove(SearchContext& context, const ChessPosition& before, bool captureOrPawnMove);

// How a search went, for benchmarks and tests.
struct SearchReport {
    int depth = 0;         // of the last iteration completed
    int score = 0;         // centipawns from the mover's view; mates beyond +-29000
    long long nodes = 0;
    double seconds = 0;
};

// The move of `team` at `level`. False, with -1 in every field, when team has
// no legal move. The classic level is chooseComputerMove of chess/ai.h, with its
// printed lines; the other levels print nothing.
bool chooseMove(Board& board, Team team, const LevelSettings& level, const SearchContext& context, Move& out,
                SearchReport* report = nullptr);

// The move of the side to move in a position of either rule set. A classic
// position is the call above. In a standard one the classic level is the same
// six-ply material search over the standard moves (chess/material_search.h),
// and levels 1 to 8 search the standard moves; nothing is printed.
bool chooseMove(const ChessPosition& position, const LevelSettings& level, const SearchContext& context, Move& out,
                SearchReport* report = nullptr);

// Whether `team` at `level` gives the game up instead of playing on, after a
// search of `board` that valued it `report.score`: it is at least the level's
// resignDeficit behind in material and its search sees nothing better.
bool resigns(const Board& board, Team team, const LevelSettings& level, const SearchReport& report);
