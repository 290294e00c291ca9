/*
 * Keeps a mesh's storage in order: two arrays indexed by vertex that share one capacity, an array
 * of triangle records, and half-edges allocated singly and owned by their triangle's record.
 * Growth moves an array to a new block, so pointers into it do not survive ensureVert or
 * ensureTri. Emptying the mesh frees the half-edges but keeps the arrays for reuse.
 */
#include "mesh/defmesh.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>

namespace {

constexpr int INITIAL_VERTS = 300;
constexpr int INITIAL_TRIS = 100;

// The cap at INT_MAX comes before the cast, since converting a larger double to int is undefined.
// A capacity of 300 asked for 301 gives 300 * 1.3 + 10 = 400.
int grownCapacity(int capacity, int n) {
    const double grown = std::min(capacity * 1.3 + 10, double(INT_MAX));
    return std::max(int(grown), n);
}

// A new array of newCapacity zero entries holding the first oldCapacity
// entries of old, which is released.
template <class T>
T* regrow(T* old, int oldCapacity, int newCapacity) {
    // The zeros matter: loadobj writes only the coordinates a line supplies.
    T* bigger = new T[newCapacity]();
    std::copy(old, old + oldCapacity, bigger);
    delete[] old;
    return bigger;
}

}  // namespace

void printDebug(const char*, ...) {}

DefMesh::DefMesh(double edgeLength_)
    : verts(new Vec3<float>[INITIAL_VERTS]()),
      normals(new Vec3<float>[INITIAL_VERTS]()),
      tris(new Tri[INITIAL_TRIS]()),
      triCapacity(INITIAL_TRIS),
      vertCapacity(INITIAL_VERTS),
      edgeLength(edgeLength_) {}

DefMesh::~DefMesh() {
    glDeleteTextures(2, tex);
    // Must precede delete[] tris, because it finds the half-edges through the records.
    releaseTriangles();
    delete[] verts;
    delete[] normals;
    delete[] tris;
    verts = normals = nullptr;
    tris = nullptr;
    ntri = nvert = triCapacity = vertCapacity = 0;
}

HalfEdge* DefMesh::allocHalfEdge() { return new HalfEdge(); }

void DefMesh::freeHalfEdge(HalfEdge* h) {
    h->face = 0;
    h->vertex = 0;
    h->next = nullptr;
    h->opp = nullptr;
    delete h;
}

// Frees the half-edges of triangles 0 .. ntri-1 and empties their records.
void DefMesh::releaseTriangles() {
    for (int i = 0; i < ntri; ++i) {
        HalfEdge* h = tris[i].edge;
        for (int k = 0; k < 3 && h; ++k) {
            // Read before h is freed. The count ends the walk, as the ring itself holds no null.
            HalfEdge* next = h->next;
            freeHalfEdge(h);
            h = next;
        }
        tris[i].edge = nullptr;
    }
}

// The half-edges go as well, so that nothing is left without an owner.
void DefMesh::clear() {
    // Needs the old ntri to know which records to empty.
    releaseTriangles();
    ntri = 0;
    nvert = 0;
}

void DefMesh::ensureVert(int n) {
    if (vertCapacity >= n) return;
    const int capacity = grownCapacity(vertCapacity, n);
    verts = regrow(verts, vertCapacity, capacity);
    normals = regrow(normals, vertCapacity, capacity);
    vertCapacity = capacity;
}

void DefMesh::ensureTri(int n) {
    if (triCapacity >= n) return;
    const int capacity = grownCapacity(triCapacity, n);
    tris = regrow(tris, triCapacity, capacity);
    triCapacity = capacity;
}

void DefMesh::translate(const Vec3<float>& v) {
    for (int i = 0; i < nvert; ++i) verts[i] += v;
}

void DefMesh::scale(const Vec3<float>& s) {
    for (int i = 0; i < nvert; ++i) verts[i] = verts[i].mul(s);
}
