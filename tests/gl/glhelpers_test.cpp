/*
 * Checks the OpenGL helpers against a real context by setting state or causing errors, then
 * comparing what the helpers print, return or leave set. The tests that need a context use the
 * GlHelpers fixture, and printed catches standard output while a helper runs. State set in one
 * test could reach the next through the context, so tests that change bindings, switches or matrix
 * stacks undo this at their end. An error left unread would also be blamed on a later call, which
 * is why the error table checks that the queue is empty after a row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gl/glhelpers.h"
#include "tests/support/gl_context.h"

namespace {

// The result is strictly greater than the input, so a power of two moves on to the next one: 64
// gives 128, as does 127. From 0x80000000 upwards the answer would be 2 to the 32nd, which does
// not fit in 32 bits, and 0 is expected.
TEST(Nlpo2, SmallestPowerOfTwoStrictlyAbove) {
    struct Case { unsigned n, pow2; };
    for (Case c : {Case{0, 1}, {1, 2}, {2, 4}, {3, 4}, {64, 128}, {100, 128}, {127, 128}, {128, 256},
                   {0x7fffffffu, 0x80000000u}, {0x80000000u, 0}, {0xffffffffu, 0}}) {
        EXPECT_EQ(nlpo2(c.n), c.pow2) << c.n;
    }
}

class GlHelpers : public GlTest {};

// The callback must return normally, because the capture is ended after it; captures of the same
// stream cannot be nested.
std::string printed(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// cause raises one GL error and undo puts back the state it changed, without raising another.
struct ErrorCase {
    const char* name;
    std::function<void()> cause;
    std::function<void()> undo;
    int code;
    const char* text;  // "" when the code has no name
};

TEST_F(GlHelpers, PrintErrNamesTheErrorAfterTheLabel) {
    GLint maxDepth = 0;
    glGetIntegerv(GL_MAX_PROJECTION_STACK_DEPTH, &maxDepth);
    GLuint fbo = 0;
    const std::vector<ErrorCase> cases = {
        {"enum", [] { glEnable(0x1234); }, [] {}, GL_INVALID_ENUM, "invalid enum\n"},
        {"value", [] { glLineWidth(-1); }, [] {}, GL_INVALID_VALUE, "invalid value\n"},
        {"operation", [] { glEnd(); }, [] {}, GL_INVALID_OPERATION, "invalid operation\n"},
        {"underflow", [] { glMatrixMode(GL_MODELVIEW); glPopMatrix(); }, [] {},
         GL_STACK_UNDERFLOW, "stack underflow\n"},
        {"overflow",
         [&] {
             glMatrixMode(GL_PROJECTION);
             // The stack starts with one matrix, so the last of these pushes is the one that
             // fails. With a limit of 4, three pushes fill the stack and the fourth overflows.
             for (int i = 0; i < maxDepth; ++i) glPushMatrix();
         },
         [&] {
             // Starting at 1 gives one pop fewer than there were pushes, since the failed push
             // added nothing. One more pop would raise an underflow.
             for (int i = 1; i < maxDepth; ++i) glPopMatrix();
             glMatrixMode(GL_MODELVIEW);
         },
         GL_STACK_OVERFLOW, "stack overflow\n"},
        // An incomplete framebuffer gives a code that has no name here.
        {"unnamed",
         [&] {
             glGenFramebuffers(1, &fbo);
             glBindFramebuffer(GL_FRAMEBUFFER, fbo);
             glClear(GL_COLOR_BUFFER_BIT);
         },
         [&] {
             glBindFramebuffer(GL_FRAMEBUFFER, 0);
             glDeleteFramebuffers(1, &fbo);
         },
         0x0506, ""},
    };
    for (const ErrorCase& c : cases) {
        c.cause();
        int result = -1;
        const std::string out = printed([&] { result = printErr(c.name); });
        c.undo();
        EXPECT_EQ(result, c.code) << c.name;
        EXPECT_EQ(out, "GLERROR (" + std::string(c.name) + ") : " + std::to_string(c.code) + " " +
                           c.text);
        // This shows two things: printErr read the error away, and undo caused no new one.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
    }
}

TEST_F(GlHelpers, PrintErrWithoutErrorIsSilent) {
    int result = -1;
    EXPECT_EQ(printed([&] { result = printErr("before draw board\n"); }), "");
    EXPECT_EQ(result, 0);
}

TEST_F(GlHelpers, LabelIsPrintedUnchanged) {
    // glEnd without a glBegin is an easy way to raise an invalid operation.
    glEnd();
    EXPECT_EQ(printed([] { printErr("before setting up camera\n"); }),
              "GLERROR (before setting up camera\n) : 1282 invalid operation\n");
}

TEST_F(GlHelpers, TexParamsSetsTheFourParameters) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The four values differ from one another, so two swapped arguments would show up in the
    // queries below.
    texParams(GL_REPEAT, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_LINEAR_MIPMAP_LINEAR);
    const std::pair<GLenum, GLint> want[] = {{GL_TEXTURE_WRAP_S, GL_REPEAT},
                                             {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
                                             {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                                             {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}};
    for (auto [name, value] : want) {
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
        EXPECT_EQ(v, value);
    }
    glDeleteTextures(1, &tex);
}

// The state is set to uneven values, such as a colour mask with one channel off and four different
// viewport numbers, so that a field printed in the wrong place changes the text. The texture sits
// on unit 1 while unit 0 stays empty, which makes the dump visit more than the active unit.
TEST_F(GlHelpers, StateDump) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    glEnable(GL_BLEND);
    glColorMask(1, 0, 1, 1);
    glViewport(1, 2, 30, 40);
    glColor4f(1, 0.5f, 0.25f, 1);
    glNormal3f(0, 0, 1);

    const std::string out = printed(glGetState);

    GLint active = 0, units = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    EXPECT_EQ(active, GL_TEXTURE1);  // restored
    // A unit is printed as its enabled flag and its bound texture. The number of units depends on
    // the driver, so the remaining pairs are added up to the limit it reports.
    std::string bindings = "GL_TEXTURE_2D 0,0 1," + std::to_string(tex) + " ";
    for (int i = 2; i < units; ++i) bindings += "0,0 ";
    EXPECT_EQ(out, bindings + "\n"
                   "GL_ACTIVE_TEXTURE_ARB 1 \n"
                   "GL_BLEND 1 \n"
                   "GL_LIGHTING 0 \n"
                   "GL_ALPHA_TEST 0 \n"
                   "GL_DEPTH_TEST 0 \n"
                   "ColorMask 1 0 1 1\n"
                   "GL_FRAGMENT_PROGRAM_ARB 0 \n"
                   "GL_VERTEX_PROGRAM_ARB 0 \n"
                   "View 1 2 30 40\n"
                   "col 1.000000 0.500000 0.250000 1.000000\n"
                   "norm 0.000000 0.000000 1.000000 0.000000\n"
                   "tc 0.000000 0.000000 0.000000 1.000000\n");

    // Texturing is switched per unit, so it has to be turned off while unit 1 is still active.
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    glColorMask(1, 1, 1, 1);
    glDeleteTextures(1, &tex);
}

TEST_F(GlHelpers, ScreenFillingQuadCoversTheUnitSquareOnEveryUnit) {
    glViewport(0, 0, gltest::WINDOW_SIZE, gltest::WINDOW_SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLfloat> buffer(256);
    // Feedback mode returns transformed vertices instead of drawing pixels. The buffer must be
    // named before the mode is entered, and GL_2D gives two numbers per vertex.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    screenFillingQuad(2);
    // Leaving feedback mode returns how many numbers were written, or a negative value if the
    // buffer was too small.
    const int n = glRenderMode(GL_RENDER);
    // One polygon; the quad may come back as one or two polygons of window
    // positions, all on the viewport's corners.
    ASSERT_GT(n, 0);
    // A polygon is a token, a vertex count and then x, y pairs, and the body moves i past them.
    // One quad takes 2 + 8 = 10 numbers, two triangles take 2 * (2 + 6) = 16.
    for (int i = 0; i < n;) {
        ASSERT_EQ(buffer[i], GLfloat(GL_POLYGON_TOKEN));
        const int count = int(buffer[i + 1]);
        i += 2;
        for (int k = 0; k < count; ++k, i += 2) {
            EXPECT_TRUE(buffer[i] == 0 || buffer[i] == gltest::WINDOW_SIZE) << buffer[i];
            EXPECT_TRUE(buffer[i + 1] == 0 || buffer[i + 1] == gltest::WINDOW_SIZE);
        }
    }
    GLfloat tc[4];
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
        glActiveTexture(unit);
        // This query answers for the active unit, hence the switch before it.
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tc);
        EXPECT_EQ(tc[0], 0.0f);  // the last corner, (0, 1)
        EXPECT_EQ(tc[1], 1.0f);
    }
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace
