/*
 * Flattens a mesh into distinct corners plus an index list, copies both into GL buffers and draws
 * them from there. indexTriangles takes a snapshot, so it has to run after the normals are final,
 * and later changes to the mesh do not reach the buffers. uploadTriangles also uses signedVolume
 * to choose the side to cull. MeshBuffers is a plain handle without a destructor: its holder calls
 * releaseBuffers.
 */
#include "mesh/mesh_buffers.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "mesh/defmesh.h"

namespace {

// A corner is the same vertex when its mesh vertex and texture coordinates
// are the same, bit for bit.
struct CornerKey {
    int vertex;
    // Texture coordinates as bit patterns. Comparing floats would make a NaN differ from itself,
    // so its corner would never be found again; the price is that 0.0 and -0.0 count as different.
    unsigned u, v;
    bool operator==(const CornerKey& o) const { return vertex == o.vertex && u == o.u && v == o.v; }
};

struct CornerHash {
    // Mixes in the same three fields that operator== compares, so equal keys hash alike. Each step
    // depends on the result so far, which keeps swapped u and v from cancelling out.
    size_t operator()(const CornerKey& k) const {
        size_t h = size_t(unsigned(k.vertex)) * 0x9E3779B97F4A7C15ull;
        h ^= (size_t(k.u) << 1) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= size_t(k.v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return h;
    }
};

// memcpy reads the representation without breaking the aliasing rules, as a pointer cast would.
unsigned bits(float f) {
    unsigned u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

// Triangles 0 1 2 and 2 1 3 with matching texture coordinates give four vertices and the indices 0
// 1 2 2 1 3. If vertex 2 had other coordinates in the second triangle, it would be stored twice.
// Vertex numbers are used unchecked and must be below nvert.
IndexedTriangles indexTriangles(const DefMesh& mesh) {
    IndexedTriangles out;
    std::unordered_map<CornerKey, unsigned, CornerHash> seen;
    seen.reserve(size_t(mesh.nvert) * 2);
    out.indices.reserve(size_t(mesh.ntri) * 3);
    for (int i = 0; i < mesh.ntri; ++i) {
        const Tri& t = mesh.tris[i];
        const HalfEdge* h = t.edge;
        if (!h) continue;
        for (int k = 0; k < 3; ++k, h = h->next) {
            const CornerKey key{h->vertex, bits(t.tc[k].x), bits(t.tc[k].y)};
            auto found = seen.find(key);
            if (found == seen.end()) {
                // The new index is the vertex count before the push_back below, so the order of
                // these two statements matters.
                found = seen.emplace(key, unsigned(out.vertices.size())).first;
                out.vertices.push_back(MeshVertex{mesh.verts[h->vertex], mesh.normals[h->vertex], t.tc[k]});
            }
            out.indices.push_back(found->second);
        }
    }
    return out;
}

// Adds up signed tetrahedra from the origin to each triangle; on a closed surface the parts
// outside cancel, wherever the origin lies. For the tetrahedron with corners at the origin and one
// unit along each axis, only the slanted face counts: 1 / 6.
double signedVolume(const IndexedTriangles& triangles) {
    double sixTimes = 0;
    const std::vector<unsigned>& ix = triangles.indices;
    for (size_t i = 0; i + 2 < ix.size(); i += 3) {
        const Vec3<float>& a = triangles.vertices[ix[i]].position;
        const Vec3<float>& b = triangles.vertices[ix[i + 1]].position;
        const Vec3<float>& c = triangles.vertices[ix[i + 2]].position;
        // a . (b x c) in double, so that large flat models do not cancel out.
        sixTimes += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) +
                    double(a.y) * (double(b.z) * c.x - double(b.x) * c.z) +
                    double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    }
    return sixTimes / 6;
}

MeshBuffers uploadTriangles(const IndexedTriangles& triangles) {
    MeshBuffers b;
    if (triangles.indices.empty()) return b;
    const double volume = signedVolume(triangles);
    // A zero or NaN volume fails both comparisons and selects no side.
    b.hiddenFaces = volume > 0 ? GL_BACK : volume < 0 ? GL_FRONT : 0;
    glGenBuffers(1, &b.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, b.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(triangles.vertices.size() * sizeof(MeshVertex)),
                 triangles.vertices.data(), GL_STATIC_DRAW);
    // Unbound so that later vertex array calls with client memory are not read as offsets into
    // this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &b.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(triangles.indices.size() * sizeof(unsigned)),
                 triangles.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    b.indexCount = int(triangles.indices.size());
    return b;
}

void releaseBuffers(MeshBuffers& b) {
    if (b.vertexBuffer) glDeleteBuffers(1, &b.vertexBuffer);
    if (b.indexBuffer) glDeleteBuffers(1, &b.indexBuffer);
    // Zeroed names make a second release, or a draw, of this handle do nothing.
    b = MeshBuffers();
}

void drawBuffers(const MeshBuffers& b) {
    if (b.indexCount == 0) return;
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    if (b.hiddenFaces) {
        glEnable(GL_CULL_FACE);
        glCullFace(b.hiddenFaces);
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    GLint arrayBuffer = 0, elementBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    // Bound before the pointer calls: each of them records the buffer bound at that moment and
    // takes its last argument as a byte offset into it.
    glBindBuffer(GL_ARRAY_BUFFER, b.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indexBuffer);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, texCoord)));
    // The null pointer is offset 0 in the bound index buffer.
    glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
    glPopClientAttrib();
    glPopAttrib();
}
