/*
 * Checks what DefMesh hands to OpenGL: its two texture names, the placeholder image behind them,
 * and the triangles it draws with texture coordinates or corner colours. The drawing tests go
 * through feedback(), which calls draw() in GL feedback mode and decodes the returned floats, so
 * vertices are compared as numbers rather than as rendered pixels. Triangle t of the mesh fills
 * entries 3t to 3t+2 of that result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mesh/defmesh.h"
#include "tests/mesh/obj_files.h"
#include "tests/support/gl_context.h"

namespace {

using namespace objtest;

class MeshDraw : public GlTest {};

GLint intState(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

TEST_F(MeshDraw, FirstGetTextureCreatesBothNamesOnce) {
    DefMesh m(0.05);
    const unsigned second = m.getTexture(1);
    EXPECT_NE(m.tex[0], 0u);
    EXPECT_EQ(second, m.tex[1]);
    EXPECT_NE(m.tex[0], m.tex[1]);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(intState(GL_TEXTURE_BINDING_2D), GLint(m.tex[1]));
    // Copies, because m.tex itself would change along with the return value if a later call
    // generated new names.
    const unsigned names[2] = {m.tex[0], m.tex[1]};
    EXPECT_EQ(m.getTexture(0), names[0]);
    EXPECT_EQ(m.getTexture(1), names[1]);
    EXPECT_EQ(m.tex[0], names[0]);
    EXPECT_EQ(m.getTexture(2), 0u);
    EXPECT_EQ(m.getTexture(-1), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshDraw, PlaceholderIsAPixelCheckerboard) {
    DefMesh m(0.05);
    for (int index : {0, 1}) {
        glBindTexture(GL_TEXTURE_2D, m.getTexture(index));
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        ASSERT_EQ(w, 512);
        ASSERT_EQ(h, 512);
        std::vector<unsigned char> texels(512 * 512);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels[0], 0);
        EXPECT_EQ(texels[1], 255);
        EXPECT_EQ(texels[512], 255);
        EXPECT_EQ(texels[513], 0);
        // Column 510 of row 511: the sum 1021 is odd, so the texel is white, like (1, 0) and (0,
        // 1) above; an even sum is black.
        EXPECT_EQ(texels[511 * 512 + 510], 255);
    }
}

struct FedVertex {
    float x, y, depth;
    float color[4];
    float tc[2];
};

// Draws the mesh in feedback mode with a window-aligned orthographic frame,
// so positions come back as drawn; returns the triangles' vertices in order.
std::vector<FedVertex> feedback(DefMesh& m, int textured, int colored) {
    // One unit is one pixel here, so a vertex at x = 100 comes back with window x = 100.
    glViewport(0, 0, gltest::WINDOW_SIZE, gltest::WINDOW_SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, gltest::WINDOW_SIZE, 0, gltest::WINDOW_SIZE, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLfloat> buffer(4096);
    // GL needs the buffer before it enters feedback mode; the other order is an error.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    m.draw(textured, colored);
    // Leaving feedback mode gives the number of floats written, or a negative number if the buffer
    // overflowed; the loop then does not run and the result is empty.
    const int n = glRenderMode(GL_RENDER);
    std::vector<FedVertex> out;
    for (int i = 0; i < n;) {
        EXPECT_EQ(buffer[i], GLfloat(GL_POLYGON_TOKEN));
        const int count = int(buffer[i + 1]);
        EXPECT_EQ(count, 3);
        i += 2;
        // A vertex takes 11 floats: three of position, four of colour and four of texture, of
        // which the last two are dropped.
        for (int k = 0; k < count; ++k, i += 11) {
            const GLfloat* f = &buffer[i];
            out.push_back({f[0], f[1], f[2], {f[3], f[4], f[5], f[6]}, {f[7], f[8]}});
        }
    }
    return out;
}

TEST_F(MeshDraw, EmptyMeshBindsTheTextureAndDrawsNothing) {
    DefMesh m(0.05);
    EXPECT_TRUE(feedback(m, 1, 0).empty());
    EXPECT_EQ(intState(GL_TEXTURE_BINDING_2D), GLint(m.tex[0]));
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
}

TEST_F(MeshDraw, FlippedTriangleKeepsItsCoordinatesBySlot) {
    DefMesh m(0.05);
    const std::string text = std::string(TETRA_VERTS) +
                             "vt 0 0\nvt 1 0\nvt 0 1\n"
                             "f 1/1 3/2 2/3\nf 1/1 2/2 4/3\nf 1/1 4/2 3/3\nf 2/1 4/2 3/3\n";
    const std::string path = writeObj("reversed", text);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.loadobj(path.c_str(), 0));
    testing::internal::GetCapturedStdout();
    // z keeps its size: at 100 the fourth vertex would lie outside the depth range of -10 to 10,
    // and clipping would change the vertices fed back.
    m.scale(Vec3<float>(100, 100, 1));

    const std::vector<FedVertex> v = feedback(m, 1, 0);
    ASSERT_EQ(v.size(), 12u);
    // Triangle 3 was "2 4 3" and is drawn as 2, 3, 4 with its slots' tc.
    const FedVertex* t = &v[9];
    // Window x and y, then the texture coordinates. Vertex 3 had "vt 0 1" in the file but moves to
    // the middle slot, which holds 1, 0.
    const float want[3][4] = {{100, 0, 0, 0}, {0, 100, 1, 0}, {0, 0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(t[k].x, want[k][0], 1e-3) << k;
        EXPECT_NEAR(t[k].y, want[k][1], 1e-3) << k;
        EXPECT_EQ(t[k].tc[0], want[k][2]) << k;
        EXPECT_EQ(t[k].tc[1], want[k][3]) << k;
        EXPECT_EQ(t[k].color[0], 1.0f);
    }
}

TEST_F(MeshDraw, ColoredSendsTheCornerColours) {
    DefMesh m(0.05);
    const std::string path = writeObj("tetra", tetra());
    ASSERT_TRUE(m.loadobj(path.c_str(), 0));
    // Triangle 0, corner 1 is the second vertex drawn, so green must show up in v[1] and not in
    // v[0].
    m.tris[0].colors[1] = Vec3<float>(0, 1, 0);
    const std::vector<FedVertex> v = feedback(m, 0, 1);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].color[1], 0.0f);
    EXPECT_EQ(v[1].color[1], 1.0f);
    EXPECT_EQ(v[1].color[0], 0.0f);
}

}  // namespace
