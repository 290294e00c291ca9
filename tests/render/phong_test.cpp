// Renders with the game's phong.vp and phong.fp under the game's lighting and
// checks that the light is computed per pixel: on a flat square made of two
// triangles the brightest pixel sits under the light, wherever it moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/image.h"
#include "mesh/defmesh.h"
#include "gl/glhelpers.h"
#include "tests/support/gl_context.h"
// after the extension loader's header
#include <GL/glu.h>
#include "tests/support/png_write.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string programDir = CHESS_PROGRAM_DIR;
const std::string modelDir = CHESS_MODEL_DIR;
constexpr int SIZE = gltest::WINDOW_SIZE;
constexpr float PLANE_Z = -2;

struct Peak {
    int x, y;
    unsigned char rgb[3];
};

class Phong : public GlTest {
protected:
    GLuint textures[2] = {0, 0};
    unsigned vp = 0, fp = 0;

    void SetUp() override {
        GlTest::SetUp();
        testing::internal::CaptureStdout();
        initVP((programDir + "/phong.vp").c_str(), &vp, nullptr, 0);
        initFP((programDir + "/phong.fp").c_str(), &fp, nullptr, 0);
        ASSERT_EQ(testing::internal::GetCapturedStdout(), "");
        glGenTextures(2, textures);
        setTexture(1, 255);
        uploadUniform(0, 200, 150, 100);
        setupLights();
    }

    void TearDown() override {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glDeleteProgramsARB(1, &vp);
        glDeleteProgramsARB(1, &fp);
        glDeleteTextures(2, textures);
    }

    void uploadUniform(int unit, unsigned char r, unsigned char g, unsigned char b) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
        Image<unsigned char> img(1, 1, 3);
        img.data[0] = r;
        img.data[1] = g;
        img.data[2] = b;
        img.initTexture(GL_MODULATE);
        glActiveTexture(GL_TEXTURE0);
    }
    void setTexture(int unit, unsigned char grey) { uploadUniform(unit, grey, grey, grey); }

    // The game's fixed lighting: two positional lights, constant attenuation
    // 0.2 and quadratic 1.0, light 0 with a little ambient, no model ambient.
    static void setupLights() {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 1}, ambient[4] = {0.1f, 0.1f, 0.1f, 1};
        const GLfloat black[4] = {0, 0, 0, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
            glLightfv(light, GL_DIFFUSE, diffuse);
            glLightf(light, GL_CONSTANT_ATTENUATION, 0.2f);
            glLightf(light, GL_LINEAR_ATTENUATION, 0);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 1.0f);
        }
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        const GLfloat far[4] = {-6, 6, 6, 1};
        glLightfv(GL_LIGHT1, GL_POSITION, far);
    }

    static void placeLight0(float x, float y, float z) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat pos[4] = {x, y, z, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
    }

    static void camera(double fovy = 45) {
        glViewport(0, 0, SIZE, SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(fovy, 1, 0.1, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    void bindAll() {
        glActiveTexture(GL_TEXTURE1);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, vp);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, fp);
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
    }

    // A square larger than the view at z = PLANE_Z, facing the camera, as
    // two triangles: lighting from the corners alone has no peak inside.
    std::vector<unsigned char> drawPlane() {
        camera();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        bindAll();
        glColor3f(1, 1, 1);
        glNormal3f(0, 0, 1);
        glTexCoord2f(0.5f, 0.5f);
        glBegin(GL_TRIANGLES);
        const float c[6][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, -2}, {2, 2}, {-2, 2}};
        for (const auto& v : c) glVertex3f(v[0], v[1], PLANE_Z);
        glEnd();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return gltest::readBack(0, 0, SIZE, SIZE);
    }

    // The brightest pixel, and the centre of the pixels within 2% of it (the
    // middle of a highlight even where it saturates).
    static Peak brightest(const std::vector<unsigned char>& px) {
        auto sum = [&](int x, int y) {
            const unsigned char* p = &px[(std::size_t(y) * SIZE + x) * 4];
            return p[0] + p[1] + p[2];
        };
        int best = -1;
        Peak peak{0, 0, {0, 0, 0}};
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
                if (sum(x, y) > best) {
                    best = sum(x, y);
                    const unsigned char* p = &px[(std::size_t(y) * SIZE + x) * 4];
                    peak.rgb[0] = p[0];
                    peak.rgb[1] = p[1];
                    peak.rgb[2] = p[2];
                }
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
                if (sum(x, y) * 50 >= best * 49) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        peak.x = int(sx / n + 0.5);
        peak.y = int(sy / n + 0.5);
        return peak;
    }

    // Where the point of the plane under (x, y) lands in the window.
    static void project(float x, float y, double* wx, double* wy) {
        GLdouble mv[16], proj[16], wz;
        GLint view[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetIntegerv(GL_VIEWPORT, view);
        gluProject(x, y, PLANE_Z, mv, proj, view, wx, wy, &wz);
    }

    static void save(const std::string& name, const std::vector<unsigned char>& px) {
        const std::string path = scratchDir() + name;
        pngtest::writeRgbaBottomUp(path, SIZE, SIZE, px);
        testing::Test::RecordProperty(name, path);
    }
};

const unsigned char* pixel(const std::vector<unsigned char>& px, int x, int y) {
    return &px[(std::size_t(y) * SIZE + x) * 4];
}

// With a black specular map only diffuse light is left, which is strongest
// right under the light; lighting computed at the corners would peak there.
TEST_F(Phong, DiffuseLightPeaksUnderTheLight) {
    setTexture(1, 0);
    const float spots[][2] = {{0.3f, 0.2f}, {-0.4f, -0.1f}, {0.05f, -0.35f}};
    for (const auto& s : spots) {
        placeLight0(s[0], s[1], PLANE_Z + 1);
        const std::vector<unsigned char> px = drawPlane();
        double wx = 0, wy = 0;
        project(s[0], s[1], &wx, &wy);
        const Peak peak = brightest(px);
        save("phong_plane_" + std::to_string(int(wx)) + ".png", px);
        EXPECT_NEAR(peak.x, wx, 3) << "light at " << s[0] << "," << s[1];
        EXPECT_NEAR(peak.y, wy, 3);
        // Under the light, at distance 1: albedo * (0.1 + 0.7) / (0.2 + 1.0 * 1^2).
        EXPECT_NEAR(peak.rgb[0], 200 * 0.8 / 1.2, 3);
        EXPECT_NEAR(peak.rgb[1], 150 * 0.8 / 1.2, 3);
        EXPECT_NEAR(peak.rgb[2], 100 * 0.8 / 1.2, 3);
        // Towards the far corner the light falls off smoothly.
        const int cx = wx < SIZE / 2 ? SIZE - 2 : 1, cy = wy < SIZE / 2 ? SIZE - 2 : 1;
        const int steps = 8;
        int previous = 256;
        for (int i = 0; i <= steps; ++i) {
            const int x = int(wx + (cx - wx) * i / steps), y = int(wy + (cy - wy) * i / steps);
            EXPECT_LE(pixel(px, x, y)[0], previous + 1) << i;
            previous = pixel(px, x, y)[0];
        }
        EXPECT_LT(previous * 2, peak.rgb[0]);
    }
}

TEST_F(Phong, SpecularMapWeightsTheHighlight) {
    placeLight0(0, 0, PLANE_Z + 1);
    const Peak shiny = brightest(drawPlane());
    setTexture(1, 0);
    const Peak matte = brightest(drawPlane());
    // Without the highlight the albedo's hue shows: blue stays well below red.
    EXPECT_GT(shiny.rgb[2], matte.rgb[2] + 60);
    EXPECT_LT(matte.rgb[2] * 3, matte.rgb[0] * 2 + 10);
    EXPECT_GT(matte.rgb[0], 100);
}

TEST_F(Phong, LitSphere) {
    placeLight0(0.5f, 0.6f, -1.5f);
    camera();
    glClearColor(0.1f, 0.1f, 0.12f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    bindAll();
    glColor3f(1, 1, 1);
    glTranslatef(0, 0, -2.5f);
    GLUquadric* q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    gluQuadricTexture(q, GL_TRUE);
    gluSphere(q, 0.8, 12, 8);  // coarse on purpose: the light must still be round
    gluDeleteQuadric(q);
    glDisable(GL_DEPTH_TEST);
    const std::vector<unsigned char> px = gltest::readBack(0, 0, SIZE, SIZE);
    save("phong_sphere.png", px);
    const Peak peak = brightest(px);
    // The highlight is on the upper right, towards the light.
    EXPECT_GT(peak.x, SIZE / 2);
    EXPECT_GT(peak.y, SIZE / 2);
    EXPECT_GT(peak.rgb[2], 150);
}

// A piece of the shipped set with its own albedo and specular maps, lit from
// above and to the side as in the game.
TEST_F(Phong, GamePieceLooksLit) {
    DefMesh knight(0.05);  // the dark set shows the highlights best
    testing::internal::CaptureStdout();
    const int loaded = knight.loadobj((modelDir + "/blackknight.obj").c_str(), 0);
    Image<unsigned char> albedo, specular;
    albedo.readPNG((modelDir + "/blackknight_albedo.png").c_str());
    specular.readPNG((modelDir + "/blackknight_specular.png").c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    knight.initNormalsWeighted();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, knight.getTexture(0));
    albedo.initTexture(GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, knight.getTexture(1));
    specular.initTexture(GL_MODULATE);

    camera(40);
    gluLookAt(0.9, 0.6, 0.9, 0, 0.22, 0, 0, 1, 0);
    const GLfloat light0[4] = {0.6f, 0.8f, 0.2f, 1}, light1[4] = {0, 1, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light0);
    glLightfv(GL_LIGHT1, GL_POSITION, light1);
    glClearColor(0.1f, 0.1f, 0.12f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    textures[0] = knight.tex[0];  // so that bindAll binds the piece's maps
    textures[1] = knight.tex[1];
    bindAll();
    glScalef(0.5f, 0.5f, 0.5f);
    knight.draw(1, 0);
    glDisable(GL_DEPTH_TEST);
    textures[0] = textures[1] = 0;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<unsigned char> px = gltest::readBack(0, 0, SIZE, SIZE);
    save("phong_knight.png", px);

    // The piece covers part of the view, and its brightest part stands out
    // from its average.
    long sum = 0;
    int covered = 0, brightest = 0;
    for (int i = 0; i < SIZE * SIZE; ++i) {
        const unsigned char* p = &px[std::size_t(i) * 4];
        const int v = p[0] + p[1] + p[2];
        if (p[0] == 26 && p[1] == 26 && p[2] == 31) continue;  // background
        sum += v;
        ++covered;
        brightest = std::max(brightest, v);
    }
    ASSERT_GT(covered, SIZE * SIZE / 20);
    EXPECT_GT(brightest * 2, 3 * sum / covered);
}

}  // namespace
