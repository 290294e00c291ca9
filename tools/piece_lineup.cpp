// Renders the twelve pieces side by side into a PNG, for review and for the
// README, or the white knight alone as the game's icon. It loads them exactly
// as the game does (the default settings of the game's data folder and
// loadPieceSet) and draws their display lists with the game's lights and,
// when the driver has them, its per-pixel lighting programs. Needs an X
// display (xvfb-run serves).
//
//   piece_lineup OUT.png
//   piece_lineup --icon SIZE OUT.png   square, transparent around the knight
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_data_dir.h"
#include "window/gl_resources.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "window/pieceset.h"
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

void openWindow(int* argc, char** argv, int width, int height) {
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(width, height);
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

// The icon is drawn this many times larger than it is stored, then shrunk,
// which smooths its edges.
constexpr int ICON_OVERSAMPLE = 4;
constexpr int MAX_ICON_SIZE = 256;

// The white knight turned to show its head in profile, filling the square.
void drawIcon(int size, bool perPixel) {
    glViewport(0, 0, size, size);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(17, 1, 0.5, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0.35, 1.1, 0, 0.15, 0, 0, 1, 0);
    setLight(GL_LIGHT0, LIGHT0_POSITION, LIGHT0_AMBIENT);
    setLight(GL_LIGHT1, LIGHT1_POSITION, nullptr);
    glPushMatrix();
    glRotatef(30, 0, 1, 0);
    drawPiece(WHITE, KNIGHT, 0, perPixel);
    glPopMatrix();
    glFinish();
}

// The drawn square as RGBA: what the knight covers (by the depth buffer, as
// the lighting leaves the alpha channel undefined) is opaque, the rest clear.
std::vector<unsigned char> readIcon(int size) {
    std::vector<unsigned char> rgba(size_t(size) * size * 4);
    std::vector<float> depth(size_t(size) * size);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glReadPixels(0, 0, size, size, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    for (size_t i = 0; i < depth.size(); ++i) rgba[i * 4 + 3] = depth[i] < 1.0f ? 255 : 0;
    return rgba;
}

// Shrinks a big x big bottom-up RGBA square to size x size (top row first),
// averaging each output pixel's share of input pixels, colours weighted by
// their cover.
Picture shrinkIcon(const std::vector<unsigned char>& rgba, int big, int size) {
    Picture icon(size, size, 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0};
            int count = 0;
            for (int by = y * big / size; by < (y + 1) * big / size; ++by)
                for (int bx = x * big / size; bx < (x + 1) * big / size; ++bx, ++count) {
                    const unsigned char* p = &rgba[(size_t(big - 1 - by) * big + bx) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * (p[3] / 255.0);
                    sum[3] += p[3];
                }
            unsigned char* out = icon.at(x, y);
            out[3] = static_cast<unsigned char>(sum[3] / count + 0.5);
            const double cover = sum[3] / 255.0;
            for (int c = 0; c < 3; ++c) out[c] = cover > 0 ? static_cast<unsigned char>(sum[c] / cover + 0.5) : 0;
        }
    return icon;
}

void loadGame() {
    readDefaultSettings();
    loadPieceSet();
    setupLighting();
}

int icon(int argc, char** argv) {
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > MAX_ICON_SIZE) {
        std::fprintf(stderr, "icon size from 16 to %d pixels, not %s\n", MAX_ICON_SIZE, argv[2]);
        return 2;
    }
    const std::string out = absolute(argv[3]);
    const int big = size * ICON_OVERSAMPLE;
    openWindow(&argc, argv, big, big);
    loadGame();
    drawIcon(big, loadGpuPrograms());
    printErr("after drawing the icon\n");
    if (!writePng(out, shrinkIcon(readIcon(big), big, size))) return 1;
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--icon") == 0) return icon(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n       %s --icon SIZE OUT.png\n", argv[0], argv[0]);
        return 2;
    }
    const std::string out = absolute(argv[1]);
    openWindow(&argc, argv, WIDTH, HEIGHT);
    loadGame();
    const bool perPixel = loadGpuPrograms();
    drawLineup(perPixel);
    printErr("after drawing the lineup\n");
    if (!writePng(out, readBack())) return 1;
    std::printf("wrote %s (%s lighting)\n", out.c_str(), perPixel ? "per-pixel" : "fixed-function");
    return 0;
}
