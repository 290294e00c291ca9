// Legal-move tree counts from the initial position; prints the count with the time.
#include <benchmark/benchmark.h>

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
}
BENCHMARK(BM_Perft)->DenseRange(3, 5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
