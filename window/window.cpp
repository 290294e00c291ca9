#include "window/window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>

#include "window/callbacks.h"
#include "window/gl_resources.h"
#include "window/pieceset.h"
#include "game/data_check.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "font/ffont.h"
#include "render/display.h"
#include "gl/glhelpers.h"
#include "render/lighting.h"

namespace {

constexpr unsigned FONT_SIZE = 24;
constexpr float TEXT_LINE_PIXELS = 10;  // in the head-up frame, 2 units span the window height

// Per-pixel lighting when the driver offers ARB fragment programs.
void loadGpuPrograms() {
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    const char* list = extensions ? reinterpret_cast<const char*>(extensions) : "";
    std::printf("%s\n", list);
    if (!std::strstr(list, "GL_ARB_fragment_program")) return;
    std::printf("have fragment program\n");
    char path[PATH_SIZE + 16];
    std::snprintf(path, sizeof path, "%s/phong.fp", fpDir);
    initFP(path, &phongFP, nullptr, 0);
    std::snprintf(path, sizeof path, "%s/phong.vp", fpDir);
    initVP(path, &phongVP, nullptr, 0);
    haveFP = 1;
    drawSpec = perPixelLighting ? 1 : 0;
}

}  // namespace

void openWindow(int* argc, char** argv) {
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(ww, wh);
    glutCreateWindow("chess");
    glutDisplayFunc(display);
    glutMotionFunc(motion);
    glutMouseFunc(mouse);
    glutCloseFunc(windowClosing);
    glutKeyboardFunc(keys);
    glutSpecialFunc(specialKeys);
    glutReshapeFunc(resize);
    glewExperimental = GL_TRUE;
    const GLenum err = glewInit();
    if (err != GLEW_OK) std::printf("extension loader failed: %s\n", glewGetErrorString(err));
    glEnable(GL_DEPTH_TEST);
}

void startLoading() {
    static bool started = false;
    if (started) return;
    started = true;
    readSettings();
    // A piece set with files missing is reported by the caller, not read.
    if (pieceSetProblem().empty()) startReadingPieceSet();
}

std::string loadResources() {
    startLoading();
    std::string problem = fontProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        // Another font shows the message; without one the window has no text.
        std::snprintf(fontFile, sizeof fontFile, "%s", FALLBACK_FONT);
    }
    font = loadFont(fontFile, FONT_SIZE, 2 * TEXT_LINE_PIXELS / float(wh));
    loadPieceSet();
    markerList = compileMarkerList();
    setupLighting();
    // An error left by the loading above is not the GPU programs' own.
    while (glGetError() != GL_NO_ERROR) {
    }
    loadGpuPrograms();
    return problem;
}
