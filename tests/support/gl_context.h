#pragma once
// One hidden GLUT window per test program, with the same buffers the game asks
// for, and the extension loader initialised. Derive GL test fixtures from
// GlTest; it clears pending GL errors before each test.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <vector>

// The Mesa driver leaks a few allocations at context teardown and is unloaded
// before the leak check runs. Keeping it mapped lets the leak checker name it,
// and this suppresses what it reports; our own leaks are still found.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:*_dri.so\n";
}
extern "C" __attribute__((weak)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}

namespace gltest {

inline int keepDriverMapped(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

constexpr int WINDOW_SIZE = 128;

inline void ensureContext() {
    static bool created = false;
    if (created) return;
    created = true;
    int argc = 1;
    char name[] = "gltest";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(WINDOW_SIZE, WINDOW_SIZE);
    glutCreateWindow("gltest");
    glutHideWindow();
    glewExperimental = GL_TRUE;
    glewInit();
    dl_iterate_phdr(keepDriverMapped, nullptr);
    while (glGetError() != GL_NO_ERROR) {
    }
}

inline void clearErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

// RGBA bytes of a w x h block of the back buffer, bottom row first.
inline std::vector<unsigned char> readBack(int x, int y, int w, int h) {
    std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Head-up frame: -1..1 on both axes, y up, over a w x h viewport.
inline void headUpFrame(int w = WINDOW_SIZE, int h = WINDOW_SIZE) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

// A w x h colour target bound while it lives (larger than the hidden window),
// set up in the head-up frame.
class Offscreen {
public:
    Offscreen(int w, int h) : width(w), height(h) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        headUpFrame(w, h);
    }
    ~Offscreen() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &colour);
        glDeleteFramebuffers(1, &fbo);
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

    // RGBA bytes, bottom row first.
    std::vector<unsigned char> read() const {
        std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    int width, height;
    GLuint fbo = 0, colour = 0;
};

}  // namespace gltest

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        gltest::ensureContext();
        gltest::clearErrors();
    }
};
