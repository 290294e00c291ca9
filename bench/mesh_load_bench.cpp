// Loading closed OBJ meshes: a double pyramid over a ring of n points has two
// vertices in n triangles each, the worst case for pairing half-edges.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "mesh/defmesh.h"
#include "tests/support/bipyramid_obj.h"

namespace {

std::string writeBipyramid(int n) {
    const std::string s = bipyramid(n);
    const std::string path = "/tmp/mesh_load_bench_" + std::to_string(n) + ".obj";
    std::ofstream(path) << s;
    return path;
}

void loadBipyramid(benchmark::State& state) {
    const std::string path = writeBipyramid(int(state.range(0)));
    DefMesh m(0.05);
    for (auto _ : state) benchmark::DoNotOptimize(m.loadobj(path.c_str(), 1));
    state.counters["triangles"] = m.ntri;
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(loadBipyramid)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
