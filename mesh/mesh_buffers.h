#pragma once
// A mesh's triangles as shared vertices in GL buffer objects, drawn with one
// indexed call. DefMesh::draw sends three corners per triangle, so a vertex
// shared by six triangles may be transformed and lit six times; here each
// distinct corner (a vertex with the texture coordinates its triangles give
// it) is stored once and transformed once. The triangles keep their order and
// corner order, so the picture is the one draw() gives.
//
// The loader only accepts closed meshes. Seen from outside, the faces of a
// closed mesh that turn away from the viewer lie behind its other faces, so
// they are culled: half the triangles never reach the rasteriser. Which
// winding faces outward is read from the sign of the enclosed volume.
#include <vector>

#include "math/vec.h"

class DefMesh;

// One distinct corner, interleaved as the vertex arrays read it.
struct MeshVertex {
    Vec3<float> position;
    Vec3<float> normal;
    Vec2<float> texCoord;
};

// The corners of a mesh with three indices per triangle, before upload.
struct IndexedTriangles {
    std::vector<MeshVertex> vertices;
    std::vector<unsigned> indices;
};

// The volume the triangles enclose, positive when their corners run
// counter-clockwise seen from outside (OpenGL's front faces).
double signedVolume(const IndexedTriangles& triangles);

// Triangles 0 .. ntri-1 with an edge, in order; a corner takes the position
// and normal of its vertex and the texture coordinates of its corner slot.
IndexedTriangles indexTriangles(const DefMesh& mesh);

// Two buffer objects holding the corners and the indices; 0 when empty.
struct MeshBuffers {
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    int indexCount = 0;
    unsigned hiddenFaces = 0;  // GL_BACK or GL_FRONT: the faces to cull; 0 culls none
};

// Needs a current GL context with buffer objects (OpenGL 1.5).
MeshBuffers uploadTriangles(const IndexedTriangles& triangles);
void releaseBuffers(MeshBuffers& buffers);

// Positions, normals and texture coordinates (unit 0) from the buffers, one
// glDrawElements of GL_TRIANGLES with the hidden faces culled; the client
// array state, buffer bindings and culling state are restored after. Draws
// nothing for empty buffers.
void drawBuffers(const MeshBuffers& buffers);
