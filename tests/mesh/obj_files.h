#pragma once
// Small OBJ meshes for the mesh tests, written to scratch files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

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
    const std::string path = testing::TempDir() + name + ".obj";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A closed double pyramid over a ring of n points: n + 2 vertices, 2n faces.
inline std::string bipyramid(int n) {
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
    return s;
}

}  // namespace objtest
