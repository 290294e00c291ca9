/*
 * Welds vertices that share a position, then repeatedly moves one position onto a neighbour,
 * cheapest first, until few enough triangles remain. The constructor builds triangle lists and
 * quadrics and fills a heap with candidate moves along the edges. run pops them, drops those whose
 * ends have changed since, and hands the rest to collapse, which tests the move, applies it and
 * queues new candidates around the surviving position. Triangles are only marked dead until result
 * gathers the survivors.
 */
#include "mesh/simplify.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {

// A turned triangle's normal leans more than 60 degrees from where it was.
constexpr double MIN_NORMAL_AGREEMENT = 0.5;

// Sum of weighted squared distances to planes n.p + d = 0, as the upper half
// of the symmetric 4 x 4 matrix (n, d)(n, d)^T.
struct Quadric {
    double q[10] = {};

    // The ten sums run row by row: q[0] to q[3] hold x times x, y, z and d, then q[4] to q[6] hold
    // y times y, z and d, and so on. at relies on this order and doubles the off-diagonal terms,
    // which are stored once.
    void addPlane(const Vec3<double>& n, double d, double weight) {
        const double v[4] = {n.x, n.y, n.z, d};
        int i = 0;
        for (int r = 0; r < 4; ++r)
            for (int c = r; c < 4; ++c) q[i++] += weight * v[r] * v[c];
    }
    Quadric operator+(const Quadric& o) const {
        Quadric s;
        for (int i = 0; i < 10; ++i) s.q[i] = q[i] + o.q[i];
        return s;
    }
    // For the plane y = 0 with weight 2, addPlane leaves q[4] = 2 and the rest 0, so a point at y
    // = 3 gives 2 * 9 = 18.
    double at(const Vec3<float>& p) const {
        const double x = p.x, y = p.y, z = p.z;
        return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
               2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
    }
};

struct PositionKey {
    unsigned x, y, z;
    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PositionHash {
    size_t operator()(const PositionKey& k) const {
        size_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= k.y + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= k.z + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return h;
    }
};

// Keys are the raw bits of the floats, so positions weld only on an exact match: two that differ
// in the last bit stay apart, and so do 0 and -0.
PositionKey keyOf(const Vec3<float>& p) {
    PositionKey k;
    std::memcpy(&k.x, &p.x, 4);
    std::memcpy(&k.y, &p.y, 4);
    std::memcpy(&k.z, &p.z, 4);
    return k;
}

Vec3<double> toDouble(const Vec3<float>& v) { return {v.x, v.y, v.z}; }

// (b - a) x (c - a) in double.
Vec3<double> areaNormal(const Vec3<float>& a, const Vec3<float>& b, const Vec3<float>& c) {
    return (toDouble(b) - toDouble(a)).cross(toDouble(c) - toDouble(a));
}

// Moving `from` onto `to`, with the costs of both ends as they were when it was queued.
struct Collapse {
    double cost;
    int from, to;
    unsigned fromVersion, toVersion;
    bool operator>(const Collapse& o) const { return cost > o.cost; }
};

class Simplifier {
public:
    // The order matters: pos needs the table that weld fills, and queue prices a move from both
    // quadrics, so all planes must be added before the first call. The mesh is held by reference
    // and has to outlive this object.
    explicit Simplifier(const IndexedTriangles& mesh) : in(mesh) {
        weld();
        const size_t n = in.indices.size() / 3;
        corners.resize(n);
        alive.assign(n, 1);
        trisOf.resize(positions.size());
        quadric.resize(positions.size());
        for (size_t t = 0; t < n; ++t) {
            for (int k = 0; k < 3; ++k) {
                corners[t][size_t(k)] = int(in.indices[3 * t + size_t(k)]);
                trisOf[size_t(pos(int(t), k))].push_back(int(t));
            }
            const Vec3<float>& a = positions[size_t(pos(int(t), 0))];
            const Vec3<double> an = areaNormal(a, positions[size_t(pos(int(t), 1))], positions[size_t(pos(int(t), 2))]);
            const double len = an.length();
            if (len <= 0) continue;
            const Vec3<double> unit = an * (1 / len);
            for (int k = 0; k < 3; ++k)
                quadric[size_t(pos(int(t), k))].addPlane(unit, -unit.dot(toDouble(a)), len / 2);
        }
        aliveCount = n;
        removed.assign(positions.size(), 0);
        version.assign(positions.size(), 0);
        for (size_t t = 0; t < n; ++t)
            for (int k = 0; k < 3; ++k) {
                queue(pos(int(t), k), pos(int(t), (k + 1) % 3));
                queue(pos(int(t), (k + 1) % 3), pos(int(t), k));
            }
    }

    IndexedTriangles run(size_t target) {
        // A collapse removes two triangles or none, so the count can end one below the target:
        // from 100 with a target of 97 it goes to 98, then 96.
        while (aliveCount > target && !heap.empty()) {
            const Collapse c = heap.top();
            heap.pop();
            if (removed[size_t(c.from)] || removed[size_t(c.to)] || version[size_t(c.from)] != c.fromVersion ||
                version[size_t(c.to)] != c.toVersion)
                continue;
            collapse(c.from, c.to);
        }
        return result();
    }

private:
    const IndexedTriangles& in;
    std::vector<int> positionOf;  // corner -> position
    std::vector<Vec3<float>> positions;
    std::vector<char> seam;  // a position with more than one corner
    std::vector<std::array<int, 3>> corners;  // per triangle
    std::vector<char> alive;
    std::vector<std::vector<int>> trisOf;  // per position; alive entries hold it
    std::vector<Quadric> quadric;
    std::vector<char> removed;
    std::vector<unsigned> version;
    size_t aliveCount = 0;
    std::priority_queue<Collapse, std::vector<Collapse>, std::greater<Collapse>> heap;

    int pos(int t, int k) const { return positionOf[size_t(corners[size_t(t)][size_t(k)])]; }

    void weld() {
        std::unordered_map<PositionKey, int, PositionHash> ids;
        std::vector<int> cornersAt;
        positionOf.resize(in.vertices.size());
        for (size_t v = 0; v < in.vertices.size(); ++v) {
            auto found = ids.emplace(keyOf(in.vertices[v].position), int(positions.size()));
            if (found.second) {
                positions.push_back(in.vertices[v].position);
                cornersAt.push_back(0);
            }
            positionOf[v] = found.first->second;
            ++cornersAt[size_t(found.first->second)];
        }
        seam.resize(positions.size());
        for (size_t p = 0; p < positions.size(); ++p) seam[p] = cornersAt[p] > 1;
    }

    // Only the end that moves must be off a seam; a seam position can still be the destination.
    // The cost is the error of both ends' planes at the place the moved end would take.
    void queue(int from, int to) {
        if (seam[size_t(from)]) return;
        const double cost = (quadric[size_t(from)] + quadric[size_t(to)]).at(positions[size_t(to)]);
        heap.push({cost, from, to, version[size_t(from)], version[size_t(to)]});
    }

    bool has(int t, int p) const { return pos(t, 0) == p || pos(t, 1) == p || pos(t, 2) == p; }

    std::vector<int> aliveTris(int p) const {
        std::vector<int> out;
        for (int t : trisOf[size_t(p)])
            if (alive[size_t(t)] && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
        return out;
    }

    std::vector<int> neighbours(const std::vector<int>& tris, int p) const {
        std::vector<int> out;
        for (int t : tris)
            for (int k = 0; k < 3; ++k) {
                const int q = pos(t, k);
                if (q != p && std::find(out.begin(), out.end(), q) == out.end()) out.push_back(q);
            }
        return out;
    }

    // Every test comes before the first change, so a refused move leaves the mesh as it was. Apart
    // from copies already in the heap, a refused move is tried again only if a later collapse into
    // one of its ends queues it anew.
    void collapse(int u, int w) {
        const std::vector<int> aroundU = aliveTris(u), aroundW = aliveTris(w);
        std::vector<int> shared;
        for (int t : aroundU)
            if (has(t, w)) shared.push_back(t);
        if (shared.size() != 2) return;
        const std::vector<int> nu = neighbours(aroundU, u), nw = neighbours(aroundW, w);
        // In a tetrahedron each position has three neighbours, and a collapse there would leave
        // two triangles on the same three positions.
        if (nu.size() < 4 || nw.size() < 4) return;
        int common = 0;
        for (int p : nu) common += std::find(nw.begin(), nw.end(), p) != nw.end();
        if (common != 2) return;
        // The corner of w on u's side of any seam through w.
        auto cornerAt = [&](int t, int p) {
            for (int k = 0; k < 3; ++k)
                if (pos(t, k) == p) return corners[size_t(t)][size_t(k)];
            return -1;
        };
        const int wCorner = cornerAt(shared[0], w);
        if (wCorner != cornerAt(shared[1], w)) return;
        for (int t : aroundU) {
            if (has(t, w)) continue;
            Vec3<float> p[3], moved[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = positions[size_t(pos(t, k))];
                moved[k] = pos(t, k) == u ? positions[size_t(w)] : p[k];
            }
            const Vec3<double> before = areaNormal(p[0], p[1], p[2]), after = areaNormal(moved[0], moved[1], moved[2]);
            const double lb = before.length(), la = after.length();
            // Compares the cosine without dividing: with lb = 2, la = 3 and a dot product of 4,
            // the bound is 0.5 * 2 * 3 = 3 and the move passes.
            if (la <= 0 || lb <= 0 || before.dot(after) < MIN_NORMAL_AGREEMENT * lb * la) return;
        }
        // The loop below skips dead triangles, so the two that vanish must be marked first;
        // otherwise they would be rewritten to hold w twice.
        for (int t : shared) alive[size_t(t)] = 0;
        aliveCount -= 2;
        for (int t : aroundU) {
            if (!alive[size_t(t)]) continue;
            for (int k = 0; k < 3; ++k)
                if (pos(t, k) == u) corners[size_t(t)][size_t(k)] = wCorner;
            trisOf[size_t(w)].push_back(t);
        }
        removed[size_t(u)] = 1;
        // The planes gathered at u carry over, so later costs at w still measure against the
        // surface as it was before the move.
        quadric[size_t(w)] = quadric[size_t(w)] + quadric[size_t(u)];
        // Must precede the calls to queue, which record the current version; raised afterwards, it
        // would void the new entries along with the old ones.
        ++version[size_t(w)];
        for (int x : neighbours(aliveTris(w), w)) {
            queue(w, x);
            queue(x, w);
        }
    }

    IndexedTriangles result() const {
        IndexedTriangles out;
        // Corners are renumbered by first use: if the first survivor uses 7, 2 and 9, they become
        // 0, 1 and 2. Vertices that no survivor uses are left out.
        std::vector<int> newIndex(in.vertices.size(), -1);
        for (size_t t = 0; t < corners.size(); ++t) {
            if (!alive[t]) continue;
            for (int c : corners[t]) {
                if (newIndex[size_t(c)] < 0) {
                    newIndex[size_t(c)] = int(out.vertices.size());
                    out.vertices.push_back(in.vertices[size_t(c)]);
                }
                out.indices.push_back(unsigned(newIndex[size_t(c)]));
            }
        }
        return out;
    }
};

}  // namespace

IndexedTriangles simplifyTriangles(const IndexedTriangles& mesh, size_t targetTriangles) {
    if (mesh.indices.size() / 3 <= targetTriangles) return mesh;
    return Simplifier(mesh).run(targetTriangles);
}
