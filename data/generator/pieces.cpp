#include "data/generator/pieces.h"

#include <algorithm>
#include <cmath>

namespace {

const int kSegments = 40;        // around the axis, visible models
const int kShadowSegments = 12;  // around the axis, shadow models

double smoothstep(double a, double b, double x) {
    const double t = std::max(0.0, std::min(1.0, (x - a) / (b - a)));
    return t * t * (3 - 2 * t);
}

// The shared foot of every piece: a flat disc with a rounded bead on top,
// ending at (radius - 0.08, 0.155).
void foot(Outline& o, double radius) {
    o.to(0, 0);
    o.to(radius, 0, 0.015);
    o.to(radius, 0.05, 0.02);
    o.to(radius - 0.03, 0.07, 0.008);
    o.bezier({radius - 0.005, 0.085}, {radius - 0.01, 0.14}, {radius - 0.06, 0.15}, 5);
    o.to(radius - 0.08, 0.155, 0.008);
}

// A thin double collar below the head of the tall pieces; the outline so far
// ends at (r0, y).
void collar(Outline& o, double r0, double y, double width) {
    o.to(r0 + width, y + 0.025, 0.01);
    o.to(r0 + width, y + 0.05, 0.01);
    o.to(r0 + 0.02, y + 0.065, 0.006);
    o.to(r0 + 0.06, y + 0.085, 0.008);
    o.to(r0, y + 0.105, 0.006);
}

// Every `keep`-th profile point, the two axis points always kept and the radius
// pulled in a little, so the shadow model stays inside the visible one.
std::vector<V2> coarse(const std::vector<V2>& profile, int keep) {
    std::vector<V2> out;
    for (size_t i = 0; i < profile.size(); i += keep) out.push_back(profile[i]);
    if (!(out.back() == profile.back())) out.push_back(profile.back());
    for (V2& p : out) p.x = std::max(0.0, p.x * 0.96 - 0.004);
    for (size_t i = 1; i + 1 < out.size(); ++i) out[i].x = std::max(out[i].x, 0.01);
    return out;
}

struct Turned {
    std::vector<V2> profile;
    PieceModel model;
};

Turned turned(const Outline& o, int keep) {
    Turned t;
    t.profile = o.points(false);
    t.model.visible = lathe(t.profile, kSegments);
    t.model.shadow = lathe(coarse(t.profile, keep), kShadowSegments);
    return t;
}

PieceModel pawn() {
    Outline o;
    const double radius = 0.30;
    foot(o, radius);
    o.bezier({0.13, 0.18}, {0.10, 0.33}, {0.10, 0.41}, 7);
    o.to(0.19, 0.43, 0.012);
    o.to(0.19, 0.46, 0.012);
    o.to(0.085, 0.48, 0.01);
    const double ballY = 0.59, ballR = 0.125;
    o.to(0.085, ballY - std::sqrt(ballR * ballR - 0.085 * 0.085));
    o.arc({0, ballY}, ballR, -47, 90, 12);
    return turned(o, 4).model;
}

// Battlements: blocks bent round the rim, with rounded top edges and chamfered ends.
GenMesh merlon(double a0, double a1, double rIn, double rOut, double y0, double y1, bool detailed) {
    Outline section;
    section.to(rIn, y0);
    section.to(rOut, y0);
    section.to(rOut, y1, detailed ? 0.014 : 0);
    section.to(rIn, y1, detailed ? 0.014 : 0);
    const std::vector<V2> full = section.points(true);
    const std::vector<V2> chamfer = insetLoop(full, detailed ? 0.008 : 0.0);
    const double chamferAngle = detailed ? 2.5 : 0;
    const int steps = detailed ? 5 : 1;
    std::vector<double> angles{a0};
    if (detailed) angles.push_back(a0 + chamferAngle);
    for (int s = 1; s < steps; ++s) angles.push_back(a0 + chamferAngle + (a1 - a0 - 2 * chamferAngle) * s / steps);
    if (detailed) angles.push_back(a1 - chamferAngle);
    angles.push_back(a1);
    std::vector<std::vector<V3>> rings;
    for (size_t i = 0; i < angles.size(); ++i) {
        const bool end = detailed && (i == 0 || i + 1 == angles.size());
        const double a = angles[i] * PI / 180;
        std::vector<V3> ring;
        for (const V2& p : end ? chamfer : full) ring.push_back({p.x * std::cos(a), p.y, -p.x * std::sin(a)});
        rings.push_back(ring);
    }
    return sweep(rings, [](const V3& p) {
        const double u = std::atan2(-p.z, p.x) / (2 * PI);
        return V2{u - std::floor(u), p.y / 1.2};
    });
}

PieceModel rook() {
    Outline o;
    foot(o, 0.34);
    o.to(0.24, 0.17, 0.01);
    o.bezier({0.22, 0.35}, {0.20, 0.52}, {0.20, 0.60}, 6);
    o.to(0.25, 0.62, 0.01);
    o.to(0.25, 0.645, 0.01);
    o.to(0.21, 0.66, 0.01);
    o.to(0.27, 0.72, 0.03);
    o.to(0.27, 0.84, 0.01);
    o.to(0.19, 0.84, 0.01);
    o.to(0.19, 0.78, 0.01);
    o.to(0, 0.78);
    PieceModel m = turned(o, 4).model;
    const int blocks = 6;
    const double span = 360.0 / blocks, gap = 16;
    for (int b = 0; b < blocks; ++b) {
        const double a0 = b * span + gap / 2 + 90, a1 = (b + 1) * span - gap / 2 + 90;
        m.visible.append(merlon(a0, a1, 0.188, 0.272, 0.825, 0.93, true));
        m.shadow.append(merlon(a0 + 1, a1 - 1, 0.19, 0.255, 0.80, 0.92, false));
    }
    return m;
}

// Horse's head in profile, facing +x, for the knight; the ears are added apart.
std::vector<V2> horseOutline() {
    const double pts[][2] = {
        {-0.21, 0.25}, {-0.225, 0.36}, {-0.225, 0.47}, {-0.20, 0.60}, {-0.16, 0.71}, {-0.10, 0.82},
        {-0.05, 0.90}, {0.0, 0.935}, {0.06, 0.92}, {0.12, 0.87}, {0.18, 0.80}, {0.245, 0.71},
        {0.30, 0.63}, {0.345, 0.57}, {0.375, 0.52}, {0.38, 0.48}, {0.36, 0.45}, {0.32, 0.44},
        {0.27, 0.435}, {0.21, 0.43}, {0.15, 0.44}, {0.09, 0.465}, {0.055, 0.50},
        {0.03, 0.49}, {0.035, 0.43}, {0.075, 0.36}, {0.12, 0.30}, {0.14, 0.25},
    };
    std::vector<V2> loop;
    for (const auto& p : pts) loop.push_back({p[0], p[1]});
    return loop;
}

// Thicker at the neck than at the nose; affine, so the cheeks stay flat.
double headHalfWidth(const V2& p) { return 0.098 - 0.06 * p.x; }
double shadowHeadHalfWidth(const V2& p) { return 0.9 * headHalfWidth(p); }
V2 headUv(const V3& p) { return {0.5 + 1.2 * p.x, p.y / 1.1}; }

// A flattened ellipsoid set into the side of the head.
GenMesh bulge(V3 center, V3 radii, int segments, int rings) {
    GenMesh m = sphere({0, 0, 0}, 1.0, segments, rings);
    for (V3& p : m.verts) p = center + p.mul(radii);
    return m;
}

// A pointed ear standing on the poll at (x, y, z), leaning forward and outward.
GenMesh ear(double x, double y, double z, int segments) {
    Outline o;
    o.to(0, -0.04);
    o.to(0.028, -0.02, 0.01);
    o.bezier({0.034, 0.02}, {0.024, 0.05}, {0.0, 0.085}, 5);
    std::vector<V2> profile = o.points(false);
    profile.back().x = 0;
    GenMesh m = lathe(profile, segments);
    const double lean = 0.25, splay = z > 0 ? 0.2 : -0.2;
    for (V3& p : m.verts) {
        p.z *= 0.6;  // thin across the head
        const V3 q{p.x * std::cos(lean) + p.y * std::sin(lean), -p.x * std::sin(lean) + p.y * std::cos(lean), p.z};
        p = {q.x + x, q.y * std::cos(splay) - q.z * std::sin(splay) + y, q.y * std::sin(splay) + q.z * std::cos(splay) + z};
    }
    orientOutward(m);
    return m;
}

// The head is modelled across x; the piece faces +z, so x and z trade places.
void faceForward(GenMesh& m) {
    for (V3& p : m.verts) std::swap(p.x, p.z);
    orientOutward(m);
}

PieceModel knight() {
    Outline o;
    foot(o, 0.34);
    o.to(0.24, 0.17, 0.01);
    o.bezier({0.21, 0.19}, {0.20, 0.21}, {0.21, 0.23}, 3);
    o.to(0.25, 0.25, 0.01);
    o.to(0.25, 0.275, 0.01);
    o.to(0.20, 0.29, 0.01);
    o.to(0, 0.29);
    PieceModel m = turned(o, 3).model;

    const std::vector<V2> outline = smoothLoop(horseOutline(), 1);
    GenMesh head = extrudeRounded(outline, headHalfWidth, 0.032, 3, headUv);
    for (int side = -1; side <= 1; side += 2) {
        const V2 eye{0.13, 0.79}, cheek{0.09, 0.58}, nostril{0.345, 0.505};
        head.append(sphere({eye.x, eye.y, side * (headHalfWidth(eye) - 0.008)}, 0.022, 10, 6));
        head.append(bulge({cheek.x, cheek.y, side * (headHalfWidth(cheek) - 0.02)}, {0.1, 0.085, 0.03}, 16, 8));
        head.append(bulge({nostril.x, nostril.y, side * (headHalfWidth(nostril) - 0.02)}, {0.025, 0.02, 0.03}, 8, 5));
        head.append(ear(-0.01, 0.92, side * 0.045, 10));
    }
    std::vector<V2> shadowOutline;
    for (size_t i = 0; i < outline.size(); i += 2) shadowOutline.push_back(outline[i]);
    GenMesh shadowHead = extrudeRounded(insetLoop(shadowOutline, 0.012), shadowHeadHalfWidth, 0, 1, headUv);
    for (int side = -1; side <= 1; side += 2) shadowHead.append(ear(-0.01, 0.905, side * 0.04, 4));
    faceForward(head);
    faceForward(shadowHead);
    // Centre the head's vertices over the foot: the loader stands every model
    // on the mean of its vertices, so the foot must lie round that mean.
    V3 mean;
    for (const V3& p : head.verts) mean += p;
    mean = mean * (1.0 / head.verts.size());
    for (GenMesh* part : {&head, &shadowHead})
        for (V3& p : part->verts) p -= V3(mean.x, 0, mean.z);
    m.visible.append(head);
    m.shadow.append(shadowHead);
    return m;
}

// The mitre's slit runs along a diagonal of the lathe's vertex grid, rising
// toward +x across the front (+z), so the groove is clean and the texture's
// dark line can follow it exactly: along the diagonal, profile point and
// segment both step by one.
struct Slit {
    int midPoint;        // profile point at the middle of the slit
    int frontSegment;    // segment facing +z
    int halfLength = 4;  // diagonal steps each way from the middle

    // 0..1 fade toward the two ends of the slit, `t` steps from the middle.
    double taper(double t) const {
        const double x = std::fabs(t) / (halfLength + 0.5);
        return x >= 1 ? 0 : 1 - x * x * x;
    }
};

PieceModel bishop() {
    Outline o;
    foot(o, 0.34);
    o.to(0.24, 0.17, 0.01);
    o.bezier({0.15, 0.22}, {0.11, 0.44}, {0.11, 0.56}, 7);
    collar(o, 0.11, 0.56, 0.09);
    o.bezier({0.20, 0.71}, {0.20, 0.88}, {0.035, 1.03}, 14);
    o.to(0.022, 1.04);
    o.arc({0, 1.068}, 0.033, -50, 90, 5);
    Turned t = turned(o, 4);
    Slit slit{0, 3 * kSegments / 4};
    double best = 1e9;
    for (size_t i = 1; i + 1 < t.profile.size(); ++i) {
        const double miss = std::fabs(t.profile[i].y - 0.86);
        if (t.profile[i].y > 0.70 && miss < best) {
            best = miss;
            slit.midPoint = int(i);
        }
    }
    for (int s = -slit.halfLength; s <= slit.halfLength; ++s) {
        V3& p = t.model.visible.verts[latheVertex(slit.midPoint + s, slit.frontSegment + s, kSegments)];
        const double r = std::sqrt(p.x * p.x + p.z * p.z);
        const double k = std::max(0.0, r - 0.065 * slit.taper(s)) / r;
        p.x *= k;
        p.z *= k;
    }
    const std::vector<V2> profile = t.profile;
    t.model.engraving = [profile, slit](double u, double v) {
        const double along = latheProfilePosition(profile, v) - slit.midPoint;
        double across = u * kSegments - slit.frontSegment - along;
        across -= kSegments * std::round(across / kSegments);
        return std::max(0.0, 1 - std::fabs(across) / 0.6) * slit.taper(along);
    };
    return t.model;
}

// Raises the rim of the crown into `points` peaks; peaks lie on vertex columns
// when the segment count is a multiple of `points`.
void crownPoints(GenMesh& m, int points, double height, double fromY, double toY) {
    for (V3& p : m.verts) {
        const double r = std::sqrt(p.x * p.x + p.z * p.z);
        if (r < 0.12 || p.y < fromY) continue;
        double q = std::atan2(-p.z, p.x) / (2 * PI) * points;
        q -= std::floor(q);
        const double peak = std::pow(std::fabs(2 * q - 1), 1.5);
        p.y += height * peak * smoothstep(fromY, toY, p.y);
    }
}

PieceModel queen() {
    Outline o;
    foot(o, 0.36);
    o.to(0.26, 0.17, 0.01);
    o.bezier({0.16, 0.24}, {0.11, 0.52}, {0.11, 0.70}, 8);
    collar(o, 0.11, 0.70, 0.10);
    o.bezier({0.14, 0.86}, {0.20, 0.92}, {0.21, 0.99}, 6);
    o.to(0.215, 1.01, 0.008);
    o.to(0.18, 1.01, 0.008);
    o.to(0.15, 0.97, 0.01);
    o.bezier({0.10, 0.96}, {0.07, 0.99}, {0.045, 1.03}, 4);
    o.to(0.03, 1.04);
    o.arc({0, 1.08}, 0.05, -53, 90, 8);
    PieceModel m = turned(o, 4).model;
    const int points = 8;
    const double height = 0.06;
    crownPoints(m.visible, points, height, 0.93, 1.0);
    crownPoints(m.shadow, points, height * 0.8, 0.93, 1.0);
    for (int k = 0; k < points; ++k) {
        const double a = 2 * PI * k / points;
        m.visible.append(sphere({0.205 * std::cos(a), 1.01 + height + 0.012, -0.205 * std::sin(a)}, 0.022, 6, 4));
    }
    return m;
}

std::vector<V2> crossOutline(bool rounded) {
    const double b = 0.035, y0 = 1.10, y1 = 1.42, yc = 1.31, s = 0.11;
    // Outer corners rounder than the edge bevel, so insetting keeps them convex.
    const double outer = rounded ? 0.02 : 0, inner = rounded ? 0.008 : 0;
    Outline o;
    o.to(-b, y0);
    o.to(b, y0);
    o.to(b, yc - b, inner);
    o.to(s, yc - b, outer);
    o.to(s, yc + b, outer);
    o.to(b, yc + b, inner);
    o.to(b, y1, outer);
    o.to(-b, y1, outer);
    o.to(-b, yc + b, inner);
    o.to(-s, yc + b, outer);
    o.to(-s, yc - b, outer);
    o.to(-b, yc - b, inner);
    return o.points(true);
}

double crossHalfWidth(const V2&) { return 0.035; }
double shadowCrossHalfWidth(const V2&) { return 0.03; }
V2 crossUv(const V3& p) { return {0.5 + 2 * p.x, (p.y - 1.0) * 2}; }

PieceModel king() {
    Outline o;
    foot(o, 0.37);
    o.to(0.27, 0.17, 0.01);
    o.bezier({0.17, 0.25}, {0.12, 0.58}, {0.12, 0.78}, 9);
    collar(o, 0.12, 0.78, 0.10);
    o.bezier({0.15, 0.94}, {0.20, 0.99}, {0.205, 1.06}, 6);
    o.to(0.21, 1.08, 0.008);
    o.to(0.175, 1.08, 0.008);
    o.bezier({0.14, 1.08}, {0.10, 1.13}, {0.04, 1.15}, 5);
    o.to(0, 1.155);
    PieceModel m = turned(o, 4).model;
    m.visible.append(extrudeRounded(crossOutline(true), crossHalfWidth, 0.012, 2, crossUv));
    m.shadow.append(extrudeRounded(insetLoop(crossOutline(false), 0.005), shadowCrossHalfWidth, 0, 1, crossUv));
    return m;
}

}  // namespace

PieceModel buildPiece(PieceKind kind) {
    switch (kind) {
        case ROOK: return rook();
        case KNIGHT: return knight();
        case BISHOP: return bishop();
        case KING: return king();
        case QUEEN: return queen();
        default: return pawn();
    }
}
