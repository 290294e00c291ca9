#pragma once
// OBJ text of a closed double pyramid over a ring of n points: n + 2 vertices,
// 2n faces, two vertices shared by n triangles each.
#include <cmath>
#include <string>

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
