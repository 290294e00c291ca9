// Any byte string given to the OBJ loader. A mesh that is not closed would end
// the program, so here the exit hook throws instead and the input counts as
// handled; everything else must load or be refused without a memory error.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "mesh/defmesh.h"

namespace {

struct MeshEnded {};

[[noreturn]] void throwInsteadOfExit(int) { throw MeshEnded{}; }

void checkStructure(const DefMesh& m) {
    for (int t = 0; t < m.ntri; ++t) {
        const HalfEdge* h = m.tris[t].edge;
        for (int k = 0; k < 3; ++k, h = h->next) {
            if (h->vertex < 0 || h->vertex >= m.nvert || !h->opp || h->opp == h || h->opp->opp != h)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    meshExit = throwInsteadOfExit;
    const std::string path = writeFuzzInput("obj", data, size);
    DefMesh m(0.05);
    try {
        if (m.loadobj(path.c_str(), int(size % 2))) {
            checkStructure(m);
            m.initNormalsWeighted();
            checkStructure(m);
        }
    } catch (const MeshEnded&) {
    }
    return 0;
}
