#pragma once
// Small OBJ meshes for the mesh tests, written to scratch files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "tests/support/bipyramid_obj.h"
#include "tests/support/scratch_dir.h"

namespace objtest {

// A closed tetrahedron, every face wound counter-clockwise seen from outside.
constexpr const char* TETRA_VERTS =
    "v 0 0 0\n"
    "v 1 0 0\n"
    "v 0 1 0\n"
    "v 0 0 1\n";
constexpr const char* TETRA_FACES =
    "f 1 3 2\n"
    "f 1 2 4\n"
    "f 1 4 3\n"
    "f 2 3 4\n";

inline std::string tetra() { return std::string(TETRA_VERTS) + TETRA_FACES; }

inline std::string writeObj(const std::string& name, const std::string& text) {
    const std::string path = scratchDir() + name + ".obj";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

using ::bipyramid;

}  // namespace objtest
