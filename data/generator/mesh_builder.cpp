/*
 * Builds the triangle meshes of the pieces and writes them as OBJ text. An Outline collects nodes,
 * and points() turns them into a plain point list, which serves as a profile for lathe or as a
 * loop for extrudeRounded. extrudeRounded stacks inset copies of its loop into rings, and sweep
 * joins these and closes the ends with triangulate. Both lathe and sweep finish with
 * orientOutward, which can flip a mesh as a whole but not repair mixed windings, so their faces
 * must already agree with each other.
 */
#include "data/generator/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace {


// Positive when b points to the left of a.
double cross2(const V2& a, const V2& b) { return a.x * b.y - a.y * b.x; }

V2 normalized2(const V2& v) {
    const double len = v.length();
    // A zero vector, as between two equal points, comes back unchanged instead of dividing by
    // zero.
    return len > 0 ? v * (1.0 / len) : v;
}

// Shoelace sum: positive for a counter-clockwise loop, negative for a clockwise one.
double loopArea(const std::vector<V2>& poly) {
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) a += cross2(poly[i], poly[(i + 1) % poly.size()]);
    return 0.5 * a;
}

// Expects a, b, c counter-clockwise. The slightly negative limit counts points on an edge as
// inside.
bool insideTriangle(const V2& p, const V2& a, const V2& b, const V2& c) {
    const double eps = -1e-12;
    return cross2(b - a, p - a) > eps && cross2(c - b, p - b) > eps && cross2(a - c, p - c) > eps;
}

double smallestAngle(const V2& a, const V2& b, const V2& c) {
    auto angle = [](const V2& p, const V2& q, const V2& r) {
        const V2 u = normalized2(q - p), v = normalized2(r - p);
        // Rounding can push the dot product just past 1, where acos has no result, hence the
        // clamp.
        return std::acos(std::max(-1.0, std::min(1.0, u.dot(v))));
    };
    return std::min({angle(a, b, c), angle(b, c, a), angle(c, a, b)});
}

// Arc-length positions of the profile points, scaled to 0..1.
std::vector<double> arcFractions(const std::vector<V2>& profile) {
    std::vector<double> s(profile.size(), 0.0);
    for (size_t i = 1; i < profile.size(); ++i) s[i] = s[i - 1] + (profile[i] - profile[i - 1]).length();
    // The profile must have some length, since this divides by the total. Runs of length 1 and 3
    // give 0, 0.25, 1.
    for (double& x : s) x /= s.back();
    return s;
}

// u counts turns about the y axis; the minus on z makes it run counter-clockwise seen from above.
V3 onLathe(double r, double y, double u) {
    const double a = 2 * PI * u;
    return {r * std::cos(a), y, -r * std::sin(a)};
}

}  // namespace

void GenMesh::append(const GenMesh& other) {
    const int vo = int(verts.size()), to = int(uvs.size());
    verts.insert(verts.end(), other.verts.begin(), other.verts.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    // The faces are taken by copy, so shifting their indices past this mesh's own vertices and uvs
    // leaves `other` as it was.
    for (GenFace f : other.faces) {
        for (int k = 0; k < 3; ++k) {
            f.v[k] += vo;
            f.t[k] += to;
        }
        faces.push_back(f);
    }
}

void Outline::to(double x, double y, double cornerRadius) { pts_.push_back({{x, y}, cornerRadius}); }

void Outline::bezier(V2 c1, V2 c2, V2 end, int steps) {
    const V2 p0 = last();
    // Starts at 1 because the starting point is already in the outline.
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, s = 1 - t;
        to(p0.x * s * s * s + 3 * c1.x * s * s * t + 3 * c2.x * s * t * t + end.x * t * t * t,
           p0.y * s * s * s + 3 * c1.y * s * s * t + 3 * c2.y * s * t * t + end.y * t * t * t);
    }
}

// The point at a0Deg is not added, so the outline should already stand there; otherwise a straight
// run leads to the first step. An a1Deg below a0Deg turns clockwise.
void Outline::arc(V2 center, double radius, double a0Deg, double a1Deg, int steps) {
    for (int i = 1; i <= steps; ++i) {
        const double a = (a0Deg + (a1Deg - a0Deg) * i / steps) * PI / 180;
        to(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
    }
}

std::vector<V2> Outline::points(bool closed) const {
    // Points closer than this to the previous one are dropped: they would only
    // make needle-thin triangles.
    const double minGap = 0.003;
    std::vector<V2> out;
    auto keep = [&](const V2& p) {
        if (out.empty() || (p - out.back()).length() >= minGap) out.push_back(p);
    };
    const int n = int(pts_.size());
    for (int i = 0; i < n; ++i) {
        const Node& node = pts_[i];
        const bool hasNeighbours = closed || (i > 0 && i < n - 1);
        if (node.radius <= 0 || !hasNeighbours) {
            keep(node.p);
            continue;
        }
        const V2 prev = pts_[(i + n - 1) % n].p, next = pts_[(i + 1) % n].p;
        const V2 d1 = normalized2(prev - node.p), d2 = normalized2(next - node.p);
        const double half = 0.5 * std::acos(std::max(-1.0, std::min(1.0, d1.dot(d2))));
        // A fold back on itself or a nearly straight run has no usable corner, and the tangent
        // below would approach zero or infinity.
        if (half < 1e-3 || half > PI / 2 - 1e-3) {
            keep(node.p);
            continue;
        }
        // Keep the rounding within the neighbouring runs.
        const double maxTangent = 0.45 * std::min((prev - node.p).length(), (next - node.p).length());
        const double tangent = std::min(node.radius / std::tan(half), maxTangent);
        // Recomputed from the limited tangent so that the arc still meets both runs: at a right
        // angle between runs of 0.1, a wanted radius of 0.1 shrinks to 0.045.
        const double radius = tangent * std::tan(half);
        const V2 center = node.p + normalized2(d1 + d2) * (radius / std::sin(half));
        const V2 t1 = node.p + d1 * tangent, t2 = node.p + d2 * tangent;
        const double a1 = std::atan2(t1.y - center.y, t1.x - center.x);
        double a2 = std::atan2(t2.y - center.y, t2.x - center.x);
        // The raw difference can be a full turn off. From 170 to -170 degrees it is -340, which
        // the loops below turn into the short way, +20.
        double sweepAngle = a2 - a1;
        while (sweepAngle > PI) sweepAngle -= 2 * PI;
        while (sweepAngle < -PI) sweepAngle += 2 * PI;
        // Tight roundings need few rings: the smooth normals do the rest.
        const int steps = radius < 0.012 ? 1 : std::max(2, int(std::ceil(std::fabs(sweepAngle) / (PI / 6))));
        for (int s = 0; s <= steps; ++s) {
            const double a = a1 + sweepAngle * s / steps;
            keep({center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
        }
    }
    // The ends of an open outline stay exactly where they were given.
    if (!closed && !pts_.empty() && !(out.back() == pts_.back().p)) out.back() = pts_.back().p;
    // `keep` compares a point with its predecessor alone, so the gap across the closing edge is
    // checked here.
    if (closed && out.size() > 1 && (out.front() - out.back()).length() < minGap) out.pop_back();
    return out;
}

// Cuts corners by replacing each edge with the points at its quarter and three quarters. The
// original corners vanish and the count doubles per round: 10 points become 80 after three.
std::vector<V2> smoothLoop(const std::vector<V2>& loop, int rounds) {
    std::vector<V2> cur = loop;
    for (int r = 0; r < rounds; ++r) {
        std::vector<V2> next;
        for (size_t i = 0; i < cur.size(); ++i) {
            const V2 a = cur[i], b = cur[(i + 1) % cur.size()];
            next.push_back(a * 0.75 + b * 0.25);
            next.push_back(a * 0.25 + b * 0.75);
        }
        cur = next;
    }
    return cur;
}

// Turns a profile about the y axis. Its first and last points become single pole vertices with x
// taken as 0, and the points between become rings, so at least three points are needed. Five
// points and 16 segments give 3 * 16 + 2 = 50 vertices.
GenMesh lathe(const std::vector<V2>& profile, int segments) {
    GenMesh m;
    const std::vector<double> s = arcFractions(profile);
    const int rings = int(profile.size()) - 2;
    const int bottom = m.addVert({0, profile.front().y, 0});
    std::vector<int> ringStart(rings), uvStart(rings);
    for (int i = 0; i < rings; ++i) {
        const V2 p = profile[i + 1];
        ringStart[i] = int(m.verts.size());
        for (int j = 0; j < segments; ++j) m.addVert(onLathe(p.x, p.y, double(j) / segments));
        uvStart[i] = int(m.uvs.size());
        // One uv more than there are vertices: the last quad reuses vertex 0 but ends at u = 1,
        // where wrapping back to u = 0 would squeeze the whole texture into it.
        for (int j = 0; j <= segments; ++j) m.addUv({double(j) / segments, s[i + 1]});
    }
    const int top = m.addVert({0, profile.back().y, 0});
    auto vert = [&](int ring, int j) { return ringStart[ring] + j % segments; };
    auto uv = [&](int ring, int j) { return uvStart[ring] + j; };

    for (int j = 0; j < segments; ++j) {
        // The pole gets a separate uv for each triangle, centred on it, because a single u could
        // not suit them all.
        const int tb = m.addUv({(j + 0.5) / segments, 0.0});
        m.addFace(bottom, vert(0, j + 1), vert(0, j), tb, uv(0, j + 1), uv(0, j));
    }
    for (int i = 0; i + 1 < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            m.addFace(vert(i, j), vert(i, j + 1), vert(i + 1, j + 1), uv(i, j), uv(i, j + 1), uv(i + 1, j + 1));
            m.addFace(vert(i, j), vert(i + 1, j + 1), vert(i + 1, j), uv(i, j), uv(i + 1, j + 1), uv(i + 1, j));
        }
    }
    for (int j = 0; j < segments; ++j) {
        const int tt = m.addUv({(j + 0.5) / segments, 1.0});
        m.addFace(vert(rings - 1, j), vert(rings - 1, j + 1), top, uv(rings - 1, j), uv(rings - 1, j + 1), tt);
    }
    // A profile that runs downward winds the faces inward; this turns them round.
    orientOutward(m);
    return m;
}

// Inverse of the v that lathe assigns: returns a fractional profile index. With fractions 0, 0.25,
// 1, v = 0.625 lies halfway along the second run and gives 1.5. Values outside 0..1 end at the
// first or last point.
double latheProfilePosition(const std::vector<V2>& profile, double v) {
    const std::vector<double> s = arcFractions(profile);
    size_t i = 1;
    while (i + 1 < s.size() && s[i] < v) ++i;
    const double span = s[i] - s[i - 1];
    return double(i - 1) + (span > 0 ? std::max(0.0, std::min(1.0, (v - s[i - 1]) / span)) : 0.0);
}

// Ear clipping: repeatedly cuts off the corner whose triangle has the largest smallest angle,
// which avoids slivers. Needs at least three points; n points give n - 2 triangles, indexed into
// polyIn. Work grows with up to the cube of n.
std::vector<std::array<int, 3>> triangulate(const std::vector<V2>& polyIn) {
    // Mirroring a clockwise outline makes it counter-clockwise without changing
    // the index order, so the triangles keep the outline's own turning sense.
    std::vector<V2> poly = polyIn;
    if (loopArea(poly) < 0)
        for (V2& p : poly) p.x = -p.x;
    std::vector<int> idx(poly.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = int(i);
    std::vector<std::array<int, 3>> tris;
    while (idx.size() > 3) {
        const int n = int(idx.size());
        int best = -1;
        double bestAngle = -1;
        for (int k = 0; k < n; ++k) {
            const V2 a = poly[idx[(k + n - 1) % n]], b = poly[idx[k]], c = poly[idx[(k + 1) % n]];
            // Reflex and straight corners cannot be ears.
            if (cross2(b - a, c - b) <= 1e-14) continue;
            bool empty = true;
            for (int q = 0; q < n && empty; ++q) {
                if (q == k || q == (k + 1) % n || q == (k + n - 1) % n) continue;
                const V2 p = poly[idx[q]];
                // A point that coincides with a corner of the ear would count as inside and block
                // it, as where an outline touches itself.
                if (p == a || p == b || p == c) continue;
                if (insideTriangle(p, a, b, c)) empty = false;
            }
            if (!empty) continue;
            const double quality = smallestAngle(a, b, c);
            if (quality > bestAngle) {
                bestAngle = quality;
                best = k;
            }
        }
        if (best < 0) best = 0;  // degenerate input: clip anyway rather than loop
        tris.push_back({idx[(best + n - 1) % n], idx[best], idx[(best + 1) % n]});
        idx.erase(idx.begin() + best);
    }
    tris.push_back({idx[0], idx[1], idx[2]});
    return tris;
}

// Joins consecutive rings point by point, so all rings need the same number of points, starting at
// corresponding places.
GenMesh sweep(const std::vector<std::vector<V3>>& rings, V2 (*uvOf)(const V3&)) {
    GenMesh m;
    const int n = int(rings.front().size());
    std::vector<int> start;
    for (const auto& ring : rings) {
        start.push_back(int(m.verts.size()));
        for (const V3& p : ring) {
            m.addVert(p);
            m.addUv(uvOf(p));
        }
    }
    auto id = [&](int ring, int i) { return start[ring] + i % n; };
    // Vertices and uvs are added in pairs, so one index serves both.
    auto face = [&](int a, int b, int c) { m.addFace(a, b, c, a, b, c); };
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        for (int i = 0; i < n; ++i) {
            face(id(r, i), id(r, i + 1), id(r + 1, i + 1));
            face(id(r, i), id(r + 1, i + 1), id(r + 1, i));
        }
    }
    // Caps: the ring's own plane, found from its Newell normal.
    auto capTriangles = [&](const std::vector<V3>& ring) {
        V3 nrm;
        for (int i = 0; i < n; ++i) nrm += ring[i].cross(ring[(i + 1) % n]);
        // Picks an axis well away from the normal, since the cross product with a parallel one
        // would vanish.
        const V3 helper = std::fabs(nrm.x) < 0.9 * nrm.length() ? V3(1, 0, 0) : V3(0, 1, 0);
        const V3 e1 = nrm.cross(helper).normalized(), e2 = nrm.normalized().cross(e1);
        std::vector<V2> flat;
        // e1, e2 and the normal form a right-handed set, so the flattened ring runs
        // counter-clockwise.
        for (const V3& p : ring) flat.push_back({p.dot(e1), p.dot(e2)});
        return triangulate(flat);
    };
    const int last = int(rings.size()) - 1;
    // The first cap is wound in reverse because it faces away from the last one; this also matches
    // the side faces along the shared edge.
    for (const auto& t : capTriangles(rings.front())) face(id(0, t[2]), id(0, t[1]), id(0, t[0]));
    for (const auto& t : capTriangles(rings.back())) face(id(last, t[0]), id(last, t[1]), id(last, t[2]));
    orientOutward(m);
    return m;
}

// Moves each point inward by d, or outward for a negative d. Order and count stay the same, which
// extrudeRounded relies on to pair inset points with the outline.
std::vector<V2> insetLoop(const std::vector<V2>& loop, double d) {
    const int n = int(loop.size());
    if (loopArea(loop) < 0) d = -d;  // clockwise: the inside lies to the right
    std::vector<V2> out(n);
    for (int i = 0; i < n; ++i) {
        const V2 prev = loop[(i + n - 1) % n], p = loop[i], next = loop[(i + 1) % n];
        const V2 e1 = normalized2(p - prev), e2 = normalized2(next - p);
        const V2 n1{-e1.y, e1.x}, n2{-e2.y, e2.x};
        const V2 dir = normalized2(n1 + n2);
        // Moving along the bisector takes more than d to shift both edges by d: about 1.41 d at a
        // right angle. The 0.4 caps this at 2.5 d for sharp corners.
        out[i] = p + dir * (d / std::max(0.4, dir.dot(n1)));
    }
    return out;
}

// Extrudes an x, y outline along z to both sides. A positive bevel needs bevelSteps of at least 1,
// as the angles divide by it; 3 steps give 1 + 4 + 4 + 1 = 10 rings.
GenMesh extrudeRounded(const std::vector<V2>& outline, double (*halfWidth)(const V2&), double bevel,
                       int bevelSteps, V2 (*uvOf)(const V3&)) {
    // Quarter-round edges: rings from the wall (0 degrees) to the face (90),
    // plus a ring a hair further in on the face, so that the face's border
    // vertices get the face's own normal and the face shades evenly.
    const double flatStrip = 0.004;
    auto ring = [&](int side, double angle, double extraInset) {
        const std::vector<V2> flat = insetLoop(outline, bevel * (1 - std::cos(angle)) + extraInset);
        std::vector<V3> r3;
        for (size_t i = 0; i < flat.size(); ++i) {
            // With bevel 0.02 and half width 0.1, the wall ring lies at 0.08 with no inset and the
            // face ring at 0.1 with inset 0.02. The width is read at the original point, so the
            // inset does not alter it.
            const double w = halfWidth(outline[i]) - bevel + bevel * std::sin(angle);
            r3.push_back({flat[i].x, flat[i].y, side * w});
        }
        return r3;
    };
    std::vector<std::vector<V3>> rings;
    if (bevel <= 0) {  // plain prism
        rings.push_back(ring(-1, 0.5 * PI, 0));
        rings.push_back(ring(1, 0.5 * PI, 0));
        return sweep(rings, uvOf);
    }
    rings.push_back(ring(-1, 0.5 * PI, flatStrip));
    // Counts down so that the two wall rings, k = 0 on either side, end up adjacent and sweep
    // spans the wall between them.
    for (int k = bevelSteps; k >= 0; --k) rings.push_back(ring(-1, 0.5 * PI * k / bevelSteps, 0));
    for (int k = 0; k <= bevelSteps; ++k) rings.push_back(ring(1, 0.5 * PI * k / bevelSteps, 0));
    rings.push_back(ring(1, 0.5 * PI, flatStrip));
    return sweep(rings, uvOf);
}

GenMesh sphere(V3 center, double radius, int segments, int rings) {
    std::vector<V2> profile;
    for (int i = 0; i <= rings; ++i) {
        const double a = PI * i / rings;
        profile.push_back({radius * std::sin(a), -radius * std::cos(a)});
    }
    // sin(PI) is not exactly 0 in floating point, so the poles are set on the axis.
    profile.front().x = profile.back().x = 0;
    GenMesh m = lathe(profile, segments);
    for (V3& p : m.verts) p += center;
    return m;
}

// Sums the signed tetrahedra between the origin and the faces. Positive means counter-clockwise
// faces seen from outside; the mesh must be closed for the result not to depend on its position.
double signedVolume(const GenMesh& m) {
    double v = 0;
    for (const GenFace& f : m.faces) v += m.verts[f.v[0]].dot(m.verts[f.v[1]].cross(m.verts[f.v[2]]));
    return v / 6;
}

void orientOutward(GenMesh& m) {
    if (signedVolume(m) >= 0) return;
    for (GenFace& f : m.faces) {
        // Corners and uvs swap together so that each corner keeps its texture position.
        std::swap(f.v[1], f.v[2]);
        std::swap(f.t[1], f.t[2]);
    }
}

bool writeObj(const std::string& path, const GenMesh& m, bool withUvs, const std::vector<V3>& extraVerts) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // asWritten in the generator's main.cpp rounds with the same four decimals to balance the
    // shadow's mean, so the two formats must change together.
    for (const V3& p : m.verts) std::fprintf(f, "v %.4f %.4f %.4f\n", p.x, p.y, p.z);
    // Written after the mesh's own vertices, so the face indices stay valid.
    for (const V3& p : extraVerts) std::fprintf(f, "v %.4f %.4f %.4f\n", p.x, p.y, p.z);
    if (withUvs)
        for (const V2& t : m.uvs) std::fprintf(f, "vt %.4f %.4f\n", t.x, t.y);
    // OBJ indices count from 1, hence the + 1.
    for (const GenFace& fc : m.faces) {
        if (withUvs)
            std::fprintf(f, "f %d/%d %d/%d %d/%d\n", fc.v[0] + 1, fc.t[0] + 1, fc.v[1] + 1, fc.t[1] + 1,
                         fc.v[2] + 1, fc.t[2] + 1);
        else
            std::fprintf(f, "f %d %d %d\n", fc.v[0] + 1, fc.v[1] + 1, fc.v[2] + 1);
    }
    // Buffered output may reach the disk only here, so a failed close counts as a failed write.
    return std::fclose(f) == 0;
}
