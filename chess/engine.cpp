// The levels on top of the search. The classic level is the game's original
// computer player. Levels 1 to 8 run the engine's search (chess/search.cpp)
// with the level's limits; the weak levels then draw the move to play among
// those that score within the level's margin of the best, the better ones more
// likely, so that they miss what a shallow look misses and otherwise play
// sensible moves.
#include "chess/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "chess/ai.h"
#include "chess/compact_board.h"
#include "chess/evaluation.h"
#include "chess/material_search.h"
#include "chess/search.h"
#include "chess/transposition.h"

namespace {

// Table sizes: the weak levels search a few thousand positions.
constexpr int SMALL_TABLE_LOG2 = 16, LARGE_TABLE_LOG2 = 20;

// Copies the level's limits as they stand and derives two more. The stop flag is passed on as a
// pointer, so the search sees a change made while it runs.
engine::SearchLimits limitsOf(const LevelSettings& level, const SearchContext& context) {
    engine::SearchLimits limits;
    limits.maxDepth = level.maxDepth;
    limits.moveTimeMs = level.moveTimeMs;
    limits.nodes = level.nodes;
    limits.capturePlies = level.capturePlies;
    limits.materialOnly = level.materialOnly;
    // drawNearBest compares the scores of all root moves, so a level with a margin asks for each
    // of them; with margin 0 the search's own choice is played.
    limits.scoreEveryRootMove = level.randomMargin > 0;
    // A time or node limit brings the table of 2^20 entries; a level bounded by depth alone gets
    // 2^16 = 65536.
    limits.log2TableEntries = level.moveTimeMs || level.nodes ? LARGE_TABLE_LOG2 : SMALL_TABLE_LOG2;
    limits.stop = context.stop;
    return limits;
}

// A number in [0, 1) from the seed alone.
double uniform(uint64_t seed) { return double(engine::splitMix(seed) >> 11) * 0x1.0p-53; }

// Among the moves scoring at most margin below the best, one drawn with weight
// exp(-(best - score) / temperature).
const engine::RootMove& drawNearBest(const std::vector<engine::RootMove>& moves, const LevelSettings& level,
                                     uint64_t seed) {
    // The list must not be empty. It need not be sorted, as the best score is looked for here.
    int best = moves[0].score;
    for (const engine::RootMove& m : moves) best = std::max(best, m.score);
    // With margin 50 and temperature 20, a move 20 below the best weighs exp(-1), about 0.37, one
    // exactly 50 below still counts, and one 51 below weighs 0.
    auto weight = [&](const engine::RootMove& m) {
        const int below = best - m.score;
        return below > level.randomMargin ? 0.0 : std::exp(-double(below) / level.randomTemperature);
    };
    // The best move weighs exp(0) = 1, so total is at least 1.
    double total = 0;
    for (const engine::RootMove& m : moves) total += weight(m);
    // Walks the weights until pick drops below zero. With weights 1 and 0.37 and a uniform value
    // of 0.8, pick starts near 1.10, is 0.10 after the first move and negative after the second,
    // which is drawn.
    double pick = uniform(seed) * total;
    for (const engine::RootMove& m : moves) {
        pick -= weight(m);
        if (weight(m) > 0 && pick < 0) return m;
    }
    // Rounding in the subtractions can leave pick at zero or just above after the last move; the
    // best move is taken then.
    for (const engine::RootMove& m : moves)
        if (m.score == best) return m;
    return moves[0];
}

Move toMove(int from, int to, int promotion = EMPTY) { return moveBetween(from, to, promotion); }

// load is given only the squares and a side, so the castling rights and en passant square are set
// here; standard searches and keys both depend on them.
compact::Position compactOf(const ChessPosition& position, int ai) {
    compact::Position p;
    compact::load(p, position.board, ai);
    p.castling = position.castling;
    p.enPassant = int8_t(position.enPassant);
    return p;
}

// Levels 1 to 8 on the compact board p, team to move.
bool engineMove(const compact::Position& p, Team team, bool standardRules, const LevelSettings& level,
                const SearchContext& context, Move& out, SearchReport* report,
                std::chrono::steady_clock::time_point start) {
    // Holds a pointer to the context's list, not a copy, so context must stay alive and unchanged
    // during the search.
    const engine::GameHistory game{standardRules, context.drawRules, level.drawContempt, &context.earlierPositions,
                                   context.pliesSinceCaptureOrPawnMove};
    const engine::SearchResult r = engine::search(p, team, limitsOf(level, context), game);
    if (r.from < 0) return false;
    out = toMove(r.from, r.to, r.promotion);
    // At depth 0 no iteration was completed, so there are no full scores to draw from and the
    // search's move stands.
    if (level.randomMargin > 0 && r.depth > 0) {
        const engine::RootMove& m = drawNearBest(r.rootMoves, level, context.seed);
        out = toMove(m.from, m.to, m.promotion);
    }
    // The score is the search's own, even when a weaker move was drawn above; resigns judges by
    // it.
    if (report) {
        report->depth = r.depth;
        report->score = r.score;
        report->nodes = r.nodes;
        report->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return true;
}

// The standard moves' first in the generator's order, when the search writes none.
bool standardMaterialMove(const ChessPosition& position, Move& out) {
    const compact::Position p = compactOf(position, position.toMove);
    engine::MaterialMove m;
    // When the material search gives no move, the first legal one is played; only an empty list
    // means failure.
    if (!engine::materialSearchMove(p, position.toMove, m)) {
        const std::vector<Move> moves = legalMoves(position);
        if (moves.empty()) return false;
        out = moves[0];
        return true;
    }
    out = toMove(m.from, m.to, m.promotion);
    return true;
}

bool classicMove(Board& board, Team team, Move& out) {
    return chooseComputerMove(board, team, out.fromRow, out.fromCol, out.toRow, out.toCol);
}

}  // namespace

uint64_t positionKey(const Board& board, Team toMove) {
    compact::Position p;
    compact::load(p, board, toMove);
    return engine::keyOf(p, toMove);
}

// Call it before the move is applied, since the key stored is that of the position being left.
// From a fresh context, a pawn move and then two quiet moves leave two keys and a count of 2.
void recordMove(SearchContext& context, const Board& before, Team mover, bool captureOrPawnMove) {
    if (captureOrPawnMove) {
        context.earlierPositions.clear();
        context.pliesSinceCaptureOrPawnMove = 0;
        return;
    }
    context.earlierPositions.push_back(positionKey(before, mover));
    ++context.pliesSinceCaptureOrPawnMove;
}

bool chooseMove(Board& board, Team team, const LevelSettings& level, const SearchContext& context, Move& out,
                SearchReport* report) {
    const auto start = std::chrono::steady_clock::now();
    // Set before any return, so that a failed call leaves -1 in the coordinates.
    out = Move{-1, -1, -1, -1};
    // The classic level gets neither context nor report: it ignores the stop flag, and a report
    // passed in keeps its old values.
    if (level.classic) return classicMove(board, team, out);
    if (team != BLACK && team != WHITE) return false;
    compact::Position p;
    compact::load(p, board, team);
    return engineMove(p, team, false, level, context, out, report, start);
}

bool chooseMove(const ChessPosition& position, const LevelSettings& level, const SearchContext& context, Move& out,
                SearchReport* report) {
    if (position.rules != RuleSet::Standard) {
        // The other overload takes a non-const board, and position is const, so it works on a
        // local copy.
        Board board;
        std::copy(std::begin(position.board), std::end(position.board), std::begin(board));
        return chooseMove(board, position.toMove, level, context, out, report);
    }
    const auto start = std::chrono::steady_clock::now();
    out = Move{-1, -1, -1, -1};
    if (level.classic) return standardMaterialMove(position, out);
    return engineMove(compactOf(position, position.toMove), position.toMove, true, level, context, out, report,
                      start);
}

uint64_t positionKey(const ChessPosition& position) {
    return engine::keyOf(compactOf(position, position.toMove), position.toMove);
}

// The side on turn is read from before, so this too must run ahead of the move.
void recordMove(SearchContext& context, const ChessPosition& before, bool captureOrPawnMove) {
    if (captureOrPawnMove) {
        context.earlierPositions.clear();
        context.pliesSinceCaptureOrPawnMove = 0;
        return;
    }
    context.earlierPositions.push_back(positionKey(before));
    ++context.pliesSinceCaptureOrPawnMove;
}

// Both tests must hold. With a deficit of 900, a side 950 behind whose search scores -700 plays
// on, since it sees some of the material coming back; at -900 it resigns. A mate seen against it
// with material level does not make it resign.
bool resigns(const Board& board, Team team, const LevelSettings& level, const SearchReport& report) {
    // A resignDeficit of 0 or less turns resigning off. materialBalance indexes the two sides by
    // team and team ^ 1, so other team values must stop here.
    if (level.resignDeficit <= 0 || (team != BLACK && team != WHITE)) return false;
    compact::Position p;
    compact::load(p, board, team);
    return engine::materialBalance(p, team) <= -level.resignDeficit && report.score <= -level.resignDeficit;
}
