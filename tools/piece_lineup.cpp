// Renders the twelve pieces side by side into a PNG, for review and for the
// README. It loads them exactly as the game does (settings and loadPieceSet in
// the run directory, the directory of this program) and draws their display
// lists with the game's lights and, when the driver has them, its per-pixel
// lighting programs. Needs an X display (xvfb-run serves).
//
//   piece_lineup OUT.png
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/gl_resources.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/view_state.h"
#include "app/visual_message.h"
#include "app/pieceset.h"
#include "app/settings.h"
#include "data/generator/png_writer.h"
#include "gl/glhelpers.h"
#include "render/lighting.h"
#include "render/pieces.h"

namespace {

constexpr int WIDTH = 1200, HEIGHT = 300;
constexpr float SPACING = 0.17f;  // between neighbouring pieces along x
const GLfloat BACKGROUND[4] = {0.32f, 0.36f, 0.42f, 1};

// The game's light parameters (see the frame code); only the places differ,
// so that both lights reach the whole row.
const Vec3<float> LIGHT0_POSITION(-0.6f, 0.8f, 0.8f);
const Vec3<float> LIGHT1_POSITION(0.6f, 0.8f, 0.8f);

std::string absolute(const char* path) {
    if (path[0] == '/') return path;
    char cwd[PATH_MAX];
    return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

// The run directory is where this program lies.
bool enterRunDirectory() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (slash) *slash = '\0';
    return chdir(exe) == 0;
}

void openWindow(int* argc, char** argv) {
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(WIDTH, HEIGHT);
    glutCreateWindow("piece lineup");
    glutHideWindow();
    glewExperimental = GL_TRUE;
    glewInit();
    glEnable(GL_DEPTH_TEST);
}

bool loadGpuPrograms() {
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    if (!extensions || !std::strstr(reinterpret_cast<const char*>(extensions), "GL_ARB_fragment_program"))
        return false;
    char path[PATH_SIZE + 16];
    std::snprintf(path, sizeof path, "%s/phong.fp", fpDir);
    initFP(path, &phongFP, nullptr, 0);
    std::snprintf(path, sizeof path, "%s/phong.vp", fpDir);
    initVP(path, &phongVP, nullptr, 0);
    return true;
}

// One piece on the plane y = 0 at x, lit per pixel as the game lights it
// (the specular map on the second texture unit) or by the fixed pipeline.
void drawPiece(int team, int kind, float x, bool perPixel) {
    glPushMatrix();
    glTranslatef(x, 0, 0);
    if (perPixel) beginPerPixelLighting(sceneResources(), team, kind);
    glCallList(lists[team][kind]);
    if (perPixel) endPerPixelLighting();
    glPopMatrix();
}

// White on the left, black on the right, each in kind order.
void drawLineup(bool perPixel) {
    glViewport(0, 0, WIDTH, HEIGHT);
    glClearColor(BACKGROUND[0], BACKGROUND[1], BACKGROUND[2], BACKGROUND[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(17, double(WIDTH) / HEIGHT, 0.5, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0.5, 2.1, 0, 0.16, 0, 0, 1, 0);
    setLight(GL_LIGHT0, LIGHT0_POSITION, LIGHT0_AMBIENT);
    setLight(GL_LIGHT1, LIGHT1_POSITION, nullptr);
    int slot = 0;
    for (int team : {WHITE, BLACK})
        for (int kind = ROOK; kind <= PAWN; ++kind, ++slot)
            drawPiece(team, kind, (float(slot) - 5.5f) * SPACING, perPixel);
    glFinish();
}

Picture readBack() {
    Picture picture(WIDTH, HEIGHT, 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL rows start at the bottom, PNG rows at the top.
    for (int y = 0; y < HEIGHT; ++y)
        glReadPixels(0, HEIGHT - 1 - y, WIDTH, 1, GL_RGB, GL_UNSIGNED_BYTE, picture.at(0, y));
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    const std::string out = absolute(argv[1]);
    if (!enterRunDirectory()) {
        std::fprintf(stderr, "cannot enter the run directory\n");
        return 1;
    }
    openWindow(&argc, argv);
    readSettings();
    loadPieceSet();
    setupLighting();
    const bool perPixel = loadGpuPrograms();
    drawLineup(perPixel);
    printErr("after drawing the lineup\n");
    if (!writePng(out, readBack())) return 1;
    std::printf("wrote %s (%s lighting)\n", out.c_str(), perPixel ? "per-pixel" : "fixed-function");
    return 0;
}
