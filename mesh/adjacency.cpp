// Pairing every half-edge with its opposite: a half-edge v->w finds it among
// the triangles that hold a half-edge w->v. Half-edges left without
// one come from a hole or from a triangle whose winding is reversed: a
// triangle with all three half-edges open, each running the same way as
// exactly one other open half-edge, is turned around and paired. Anything
// else means the mesh is not closed (or an edge has more than two
// triangles), and the program stops.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <vector>

#include "mesh/defmesh.h"

namespace {

constexpr int OPEN_MESH_STATUS = 1;
constexpr int AMBIGUOUS_EDGE_STATUS = 1;

void pair(HalfEdge* a, HalfEdge* b) {
    a->opp = b;
    b->opp = a;
}

// The half-edge of triangle u that ends at v, or null.
HalfEdge* edgeEndingAt(const Tri& u, int v) {
    HalfEdge* c = u.edge;
    for (int k = 0; k < 3; ++k, c = c->next)
        if (c->next->vertex == v) return c;
    return nullptr;
}

// True when h and its opposite point at each other (and h is not its own
// opposite, which a triangle with a repeated corner can produce).
bool pairedBothWays(const HalfEdge* h) { return h->opp && h->opp != h && h->opp->opp == h; }

std::uint64_t edgeKey(int from, int to) {
    return (std::uint64_t(std::uint32_t(from)) << 32) | std::uint32_t(to);
}

}  // namespace

void (*meshExit)(int status) = std::exit;

Vec3<float> DefMesh::position(int vertex) const {
    return vertex >= 0 && vertex < nvert ? verts[vertex] : Vec3<float>();
}

// Where more than two triangles share an edge, the last match wins and some
// half-edges point at a partner that points elsewhere. Those count as having
// no opposite, so such a mesh is refused like any other that is not closed.
void DefMesh::dropOneSidedPairs() {
    std::vector<HalfEdge*> oneSided;
    for (int t = 0; t < ntri; ++t) {
        HalfEdge* h = tris[t].edge;
        for (int k = 0; k < 3 && h; ++k, h = h->next)
            if (h->opp && !pairedBothWays(h)) oneSided.push_back(h);
    }
    for (HalfEdge* h : oneSided) h->opp = nullptr;
}

void DefMesh::fixAdj() {
    printDebug("fixing adj %d\n", ntri);
    for (int t = 0; t < ntri; ++t) {
        HalfEdge* h = tris[t].edge;
        for (int k = 0; k < 3 && h; ++k, h = h->next)
            if (h->vertex >= nvert || h->vertex < 0)
                std::printf("error, v=%d>=nvert=%d\n", h->vertex, nvert);
    }
    pairOpposites();
    dropOneSidedPairs();
    repairOpenEdges();
    printDebug("done fixing adj\n");
}

// For a half-edge h from v to w, the triangles u at v are tried in index
// order; in each, the first half-edge c ending at v is taken, and when it
// starts at w the two are paired, the last pairing winning. Only triangles
// that hold a half-edge from w to v can pair, so those are looked up by edge
// rather than walking every triangle at v: a vertex shared by many triangles
// stays cheap.
void DefMesh::pairOpposites() {
    std::unordered_map<std::uint64_t, std::vector<int>> trisWithEdge;
    for (int t = 0; t < ntri; ++t) {
        HalfEdge* h = tris[t].edge;
        for (int k = 0; k < 3 && h; ++k, h = h->next) {
            std::vector<int>& list = trisWithEdge[edgeKey(h->vertex, h->next->vertex)];
            if (list.empty() || list.back() != t) list.push_back(t);
        }
    }
    for (int t = 0; t < ntri; ++t) {
        HalfEdge* h = tris[t].edge;
        for (int k = 0; k < 3 && h; ++k, h = h->next) {
            const int v = h->vertex, w = h->next->vertex;
            if (v < 0 || v >= nvert) continue;
            const auto found = trisWithEdge.find(edgeKey(w, v));
            if (found == trisWithEdge.end()) continue;
            for (int u : found->second) {
                HalfEdge* c = edgeEndingAt(tris[u], v);
                if (!c || c->vertex != w) continue;
                pair(h, c);
            }
        }
    }
}

void DefMesh::repairOpenEdges() {
    std::vector<HalfEdge*> open, allOpen;
    for (int t = 0; t < ntri; ++t) {
        HalfEdge* first = tris[t].edge;
        if (!first) continue;
        int openHere = 0;
        HalfEdge* h = first;
        for (int k = 0; k < 3; ++k, h = h->next->next) {
            if (h->opp) continue;
            const Vec3<float> a = position(h->vertex);
            const Vec3<float> b = position(h->next->vertex);
            std::printf("vert %d to %d has no opp (%f,%f,%f) to (%f,%f,%f) triangle:%d\n", h->vertex,
                        h->next->vertex, a.x, a.y, a.z, b.x, b.y, b.z, t);
            open.push_back(h);
            ++openHere;
        }
        if (openHere == 3) allOpen.push_back(first);
    }
    if (open.empty()) return;

    // Open half-edges by their start and end, in the order of the open list;
    // flipping a triangle moves its three half-edges to their new keys.
    std::unordered_map<HalfEdge*, int> openIndex;
    std::unordered_map<std::uint64_t, std::set<int>> openByEdge;
    for (int i = 0; i < int(open.size()); ++i) {
        openIndex[open[i]] = i;
        openByEdge[edgeKey(open[i]->vertex, open[i]->next->vertex)].insert(i);
    }

    std::size_t flipped = 0;
    for (HalfEdge* e0 : allOpen) {
        HalfEdge* e[3] = {e0, e0->next, e0->next->next};
        HalfEdge* match[3] = {nullptr, nullptr, nullptr};
        std::size_t count[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            // The set always holds e[k] itself; the match is the last other one.
            const std::set<int>& same = openByEdge[edgeKey(e[k]->vertex, e[k]->next->vertex)];
            const int self = openIndex[e[k]];
            count[k] = same.size() - same.count(self);
            for (auto it = same.rbegin(); it != same.rend(); ++it) {
                if (*it != self) {
                    match[k] = open[*it];
                    break;
                }
            }
        }
        if (count[0] > 1 || count[1] > 1 || count[2] > 1) {
            std::printf("no idea what to do here\n");
            std::printf("bailing out\n");
            meshExit(AMBIGUOUS_EDGE_STATUS);
            return;
        }
        if (count[0] == 1 && count[1] == 1 && count[2] == 1) {
            std::printf("found backwards facing triangle ... flipping it\n");
            for (HalfEdge* h : e) openByEdge[edgeKey(h->vertex, h->next->vertex)].erase(openIndex[h]);
            e[0]->next = e[2];
            e[2]->next = e[1];
            e[1]->next = e[0];
            for (HalfEdge* h : e) openByEdge[edgeKey(h->vertex, h->next->vertex)].insert(openIndex[h]);
            pair(e[1], match[0]);
            pair(e[2], match[1]);
            pair(e[0], match[2]);
            flipped += 6;
        }
    }
    // Flips that match each other's half-edges are counted twice, so check
    // what is actually paired as well: a half-edge left without a partner
    // would be followed to nothing by the shadow code.
    long unpaired = 0;
    for (const HalfEdge* h : open) unpaired += !pairedBothWays(h);
    if (flipped != open.size() || unpaired != 0) {
        const long left = flipped != open.size() ? long(open.size()) - long(flipped) : unpaired;
        std::printf("There are still %d halfedges with no opposite \n", int(left));
        std::printf("bailing out\n");
        // A mesh that cannot be closed is a failed load, not a success.
        meshExit(OPEN_MESH_STATUS);
    }
}
