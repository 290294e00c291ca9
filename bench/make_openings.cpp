// Writes openings for the match runner: lines of SAN moves from the initial
// position, each a few plies of sensible but varied play (a shallow search that
// draws among near-best moves) that leaves a position the engine finds roughly
// level at a moderate depth, no two alike.
//
// Usage: make_openings [count] [seed] > bench/openings.txt   (default 100 1)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "chess/engine.h"
#include "chess/rules.h"
#include "record/fen.h"
#include "record/notation.h"

namespace {

constexpr int MIN_PLIES = 4, MAX_PLIES = 9;
constexpr int LEVEL_WITHIN = 60;  // centipawns either way
constexpr LevelSettings varied{"varied", false, 4, 0, 0, 40, 25, 0, -1, false, 0};
constexpr LevelSettings judge{"judge", false, 7, 0, 0, 0, 0, 0, -1, false, 0};

uint64_t next(uint64_t& state) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 17;
}

// One candidate line of `plies` moves; false when a side ran out of moves.
bool playLine(uint64_t& state, int plies, ChessPosition& pos, std::string& line) {
    pos = startPosition(RuleSet::Classic);
    line.clear();
    for (int i = 0; i < plies; ++i) {
        SearchContext context;
        context.seed = next(state);
        Move m;
        if (!chooseMove(pos.board, pos.toMove, varied, context, m)) return false;
        line += (line.empty() ? "" : " ") + toSan(pos.board, m.fromRow, m.fromCol, m.toRow, m.toCol);
        movePiece(pos.board, m.fromRow, m.fromCol, m.toRow, m.toCol);
        pos.toMove = opponentOf(pos.toMove);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100;
    uint64_t state = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::printf("# Openings of the match runner, made by make_openings %d %llu: lines of %d to %d plies\n", count,
                (unsigned long long)state, MIN_PLIES, MAX_PLIES);
    std::printf("# that a depth-%d search finds within %d centipawns of level.\n", judge.maxDepth, LEVEL_WITHIN);
    std::set<uint64_t> seen;
    for (int made = 0; made < count;) {
        ChessPosition pos;
        std::string line;
        const int plies = MIN_PLIES + int(next(state) % (MAX_PLIES - MIN_PLIES + 1));
        if (!playLine(state, plies, pos, line)) continue;
        if (!seen.insert(positionKey(pos.board, pos.toMove)).second) continue;
        Move m;
        SearchReport report;
        if (!chooseMove(pos.board, pos.toMove, judge, SearchContext{}, m, &report)) continue;
        if (std::abs(report.score) > LEVEL_WITHIN) continue;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        ++made;
    }
    return 0;
}
