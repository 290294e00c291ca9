// Loading closed OBJ meshes: a double pyramid over a ring of n points has two
// vertices in n triangles each, the worst case for pairing half-edges.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "mesh/defmesh.h"

namespace {

std::string writeBipyramid(int n) {
    std::string s = "v 0 1 0\nv 0 -1 0\n";
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        s += "v " + std::to_string(std::cos(a)) + " 0 " + std::to_string(std::sin(a)) + "\n";
    }
    for (int i = 0; i < n; ++i) {
        const int p = 3 + i, q = 3 + (i + 1) % n;
        s += "f 1 " + std::to_string(q) + " " + std::to_string(p) + "\n";
        s += "f 2 " + std::to_string(p) + " " + std::to_string(q) + "\n";
    }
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
