#pragma once
// Triangle mesh with full half-edge adjacency. The shadow volumes need, for
// every edge, the triangle on the other side, so loading pairs every
// half-edge with its opposite, turns isolated triangles whose winding is
// reversed, and stops the program on a mesh that is not closed.
#include "math/vec.h"

// The mesh code's trace hook: takes printf arguments and prints nothing.
void printDebug(const char* format, ...);

// Ends the program when a loaded mesh is not closed; std::exit by default. A
// fuzzer replaces it with one that throws. It must not return.
extern void (*meshExit)(int status);

struct HalfEdge {
    int face = 0;              // index into tris of the owning triangle
    int vertex = 0;            // index into verts where this half-edge starts
    HalfEdge* next = nullptr;  // next corner of the same triangle (a 3-cycle)
    HalfEdge* opp = nullptr;   // same edge, neighbouring triangle, other direction
};

struct Tri {
    HalfEdge* edge = nullptr;  // corner 0; null marks an empty record
    Vec2<float> tc[3];         // texture coordinates per corner slot
    Vec3<float> colors[3];     // colours per corner slot (drawn on request)
};

class DefMesh {
public:
    unsigned tex[2] = {0, 0};  // GL textures, created on first getTexture
    Vec3<float>* verts = nullptr;
    Vec3<float>* normals = nullptr;  // same indexing and capacity as verts
    Tri* tris = nullptr;
    int ntri = 0;
    int nvert = 0;
    int triCapacity = 0;
    int vertCapacity = 0;
    int texIndex = 0;  // which of tex[] draw binds
    double edgeLength;

    explicit DefMesh(double edgeLength);
    ~DefMesh();
    DefMesh(const DefMesh&) = delete;
    DefMesh& operator=(const DefMesh&) = delete;

    static HalfEdge* allocHalfEdge();
    static void freeHalfEdge(HalfEdge* h);

    void clear();
    // Grow to hold at least n entries: max(capacity * 1.3 + 10, n).
    void ensureVert(int n);
    void ensureTri(int n);

    // Replaces the contents with an OBJ file ("v", "vt" and triangle "f" lines
    // with "a b c" or "a/ta b/tb c/tc" corners); center moves the vertex
    // centroid to the origin. Returns false, keeping the old contents, when
    // the file cannot be opened or refers to a vertex or texture coordinate it
    // does not have.
    int loadobj(const char* path, int center);
    void fixAdj();
    void initNormals();          // angle-weighted
    void initNormalsWeighted();  // area-weighted
    void translate(const Vec3<float>& v);
    void scale(const Vec3<float>& s);

    // tex[index] (0 or 1), creating both textures with a placeholder the first
    // time; another index gives 0.
    unsigned getTexture(int index);
    // Immediate-mode triangles with normals and texture coordinates; textured
    // binds tex[texIndex] in modulate mode, colored sends the corner colours.
    void draw(int textured, int colored);

private:
    void releaseTriangles();
    void pairOpposites();
    void dropOneSidedPairs();
    void repairOpenEdges();
    Vec3<float> position(int vertex) const;  // zero for an index out of range
    void finishNormals(const unsigned char* used);
};
