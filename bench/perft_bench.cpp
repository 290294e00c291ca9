// Legal-move tree counts. BM_Perft: the classic rules through getValidMoves
// from the initial position, one move at a time. BM_StandardPerft: the
// standard rules' generator with the last ply counted in bulk, over the
// published positions at full depth; a count that differs from the published
// one is reported as an error.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "chess/position.h"
#include "chess/standard_moves.h"
#include "tests/support/perft.h"

static void BM_Perft(benchmark::State& state) {
    const int depth = int(state.range(0));
    long nodes = 0;
    for (auto _ : state) {
        Board board;
        initBoard(board);
        nodes = perft(board, WHITE, depth);
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = double(nodes);
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Perft)->DenseRange(3, 5)->Unit(benchmark::kMillisecond);

struct PublishedPerft {
    const char* name;
    const char* fen;
    int depth;
    uint64_t nodes;
};

// chessprogramming.org, "Perft Results".
constexpr PublishedPerft publishedPerfts[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
    {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
    {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194},
    {"position 6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551},
};

static void BM_StandardPerft(benchmark::State& state) {
    const PublishedPerft& c = publishedPerfts[state.range(0)];
    state.SetLabel(c.name);
    ChessPosition position;
    std::string error;
    if (!parseFen(c.fen, RuleSet::Standard, position, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    compact::Position p;
    compact::load(p, position.board, WHITE);
    p.castling = position.castling;
    p.enPassant = int8_t(position.enPassant);
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = standard::perft(p, position.toMove, c.depth);
        benchmark::DoNotOptimize(nodes);
    }
    if (nodes != c.nodes) state.SkipWithError("count differs from the published one");
    state.counters["depth"] = c.depth;
    state.counters["nodes"] = double(nodes);
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StandardPerft)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
