#include "mesh/mesh_buffers.h"

#include <gtest/gtest.h>

#include <vector>

#include "mesh/defmesh.h"
#include "tests/mesh/obj_files.h"
#include "tests/support/gl_context.h"

namespace {

using namespace objtest;

// The tetrahedron with one triangle reversed (the loader turns it) and a
// texture coordinate per corner: vertex 1 has (0, 0) in every face, vertices
// 2, 3 and 4 have two or three different ones.
const std::string REVERSED_WITH_TC = std::string(TETRA_VERTS) +
                                     "vt 0 0\nvt 1 0\nvt 0 1\n"
                                     "f 1/1 3/2 2/3\nf 1/1 2/2 4/3\nf 1/1 4/2 3/3\nf 2/1 4/2 3/3\n";

void load(DefMesh& m, const std::string& name, const std::string& text) {
    const std::string path = writeObj(name, text);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.loadobj(path.c_str(), 0));
    testing::internal::GetCapturedStdout();
}

// Every corner, in the order DefMesh::draw sends them, is the indexed vertex
// at the same place; equal corners share one vertex, and no two are equal.
TEST(IndexTriangles, EachDrawnCornerOnceInDrawOrder) {
    DefMesh m(0.05);
    load(m, "reversed_tc", REVERSED_WITH_TC);
    const IndexedTriangles it = indexTriangles(m);
    ASSERT_EQ(it.indices.size(), 12u);
    size_t n = 0;
    for (int i = 0; i < m.ntri; ++i) {
        const HalfEdge* h = m.tris[i].edge;
        for (int k = 0; k < 3; ++k, h = h->next, ++n) {
            const MeshVertex& v = it.vertices[it.indices[n]];
            EXPECT_EQ(v.position, m.verts[h->vertex]) << i << " " << k;
            EXPECT_EQ(v.normal, m.normals[h->vertex]) << i << " " << k;
            EXPECT_EQ(v.texCoord, m.tris[i].tc[k]) << i << " " << k;
        }
    }
    for (size_t a = 0; a < it.vertices.size(); ++a)
        for (size_t b = a + 1; b < it.vertices.size(); ++b)
            EXPECT_FALSE(it.vertices[a].position == it.vertices[b].position &&
                         it.vertices[a].texCoord == it.vertices[b].texCoord)
                << a << " " << b;
    // Vertex 1 keeps one texture coordinate; the others split by theirs.
    EXPECT_LT(it.vertices.size(), 12u);
    EXPECT_GT(it.vertices.size(), 4u);
}

TEST(IndexTriangles, EmptyMeshGivesNothing) {
    DefMesh m(0.05);
    const IndexedTriangles it = indexTriangles(m);
    EXPECT_TRUE(it.vertices.empty());
    EXPECT_TRUE(it.indices.empty());
    EXPECT_EQ(signedVolume(it), 0.0);
}

// The sign tells which faces are outside: positive for counter-clockwise
// outer faces, negative once a mirroring turns the mesh inside out.
TEST(IndexTriangles, SignedVolumeFollowsTheWinding) {
    DefMesh m(0.05);
    load(m, "tetra", tetra());
    EXPECT_NEAR(signedVolume(indexTriangles(m)), 1.0 / 6, 1e-9);
    m.scale(Vec3<float>(-2, 1, 1));
    EXPECT_NEAR(signedVolume(indexTriangles(m)), -2.0 / 6, 1e-9);
}

class DrawBuffers : public GlTest {
protected:
    // The mesh lit from one side, seen in perspective from outside.
    static std::vector<unsigned char> render(DefMesh& m, const MeshBuffers* buffers) {
        const int size = gltest::WINDOW_SIZE;
        glViewport(0, 0, size, size);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.1, 0.1, -0.1, 0.1, 0.2, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -4);
        glRotatef(30, 1, 0, 0);
        glRotatef(20, 0, 1, 0);
        glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        if (buffers)
            drawBuffers(*buffers);
        else
            m.draw(0, 0);
        glPopAttrib();
        return gltest::readBack(0, 0, size, size);
    }
};

// Culling the hidden faces and sharing the corners leave the picture as it
// was, for a mesh wound either way.
TEST_F(DrawBuffers, SamePixelsAsDrawingEachTriangle) {
    for (const float mirror : {1.0f, -1.0f}) {
        DefMesh m(0.05);
        load(m, "bipyramid", bipyramid(24));
        m.scale(Vec3<float>(mirror, 1, 1));
        const std::vector<unsigned char> immediate = render(m, nullptr);
        MeshBuffers b = uploadTriangles(indexTriangles(m));
        EXPECT_EQ(b.hiddenFaces, mirror > 0 ? unsigned(GL_BACK) : unsigned(GL_FRONT));
        const std::vector<unsigned char> indexed = render(m, &b);
        releaseBuffers(b);

        int covered = 0;
        for (size_t i = 0; i < immediate.size(); i += 4) covered += immediate[i] | immediate[i + 1] | immediate[i + 2] ? 1 : 0;
        EXPECT_GT(covered, 1000) << "mirror " << mirror;
        EXPECT_TRUE(immediate == indexed) << "mirror " << mirror;
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

}  // namespace
