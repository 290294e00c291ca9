// One frame: camera, the two lights, board, the tints of the last move and of
// a king in check, and the pieces in a single lit pass, light markers, the
// stencil shadows of light 1, the outlines of the king in check and of the
// selected piece's destinations, then the head-up display in an orthographic
// frame of -1 to 1 on both axes, where the caller then draws the widgets.
#include "render/display.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "font/ffont.h"
#include "render/board.h"
#include "render/camera.h"
#include "gl/glhelpers.h"
#include "render/lighting.h"
#include "render/pieces.h"
#include "render/shadows.h"

namespace {

constexpr double MARKER_RADIUS = 0.05;

constexpr int MARKER_SLICES = 16;

void drawLightMarker(const Vec3<float>& pos, GLuint sphereList, const double (&billboard)[16], const char* label) {
    glPushMatrix();
    glTranslatef(pos.x, pos.y, pos.z);
    if (sphereList)
        glCallList(sphereList);
    else
        glutSolidSphere(MARKER_RADIUS, MARKER_SLICES, MARKER_SLICES);
    glMultTransposeMatrixd(billboard);
    glTranslatef(-0.05f, 0.05f, 0);
    drawText(label, 0, 0);
    glPopMatrix();
}

void drawHeadUp(const HeadUpTexts& texts) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    drawText(texts.status, -0.9f, 0.8f);
    if (texts.chatLine) {
        const char* prompt = ">>";
        drawText(prompt, -0.8f, -0.9f);
        float width = 0, height = 0;
        fontGetPreferredSize(prompt, width, height);
        drawText(texts.chatLine, -0.8f + width, -0.9f);
    }
    drawText(texts.clock, 0.6f, 0.8f);
    drawText(texts.ping, 0.6f, 0.7f);
    if (texts.message) drawText(texts.message, texts.messageX, texts.messageY);
}

}  // namespace

GLuint compileMarkerList() {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glutSolidSphere(MARKER_RADIUS, MARKER_SLICES, MARKER_SLICES);
    glEndList();
    return list;
}

void drawDestinations(const FrameView& frame) {
    const Destinations& d = frame.destinations;
    for (int i = 0; i < d.count && i < BOARD_SQUARES; ++i) {
        const int r = d.rows[i], c = d.cols[i];
        if (!onBoard(r, c)) continue;
        const ChessPiece& target = frame.board[r * 8 + c];
        if (target.kind != EMPTY && target.team != d.mover)
            glColor3f(0, 1, 0);  // a capture
        else
            glColor3f(0.1f, 0.5f, 0.1f);
        outlineSquare(r, c);
    }
}

void drawScene(const FrameView& frame) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    printErr("before setting up camera\n");
    loadCamera(frame.camera, 0, 0, 0);
    printErr("before draw board\n");

    glEnable(GL_LIGHTING);
    setLight(GL_LIGHT0, frame.light0, LIGHT0_AMBIENT);
    setLight(GL_LIGHT1, frame.light1, nullptr);
    drawBoard(frame, 0);
    drawSquareTints(frame);
    drawPieces(frame);

    double billboard[16];
    billboardMatrix(billboard);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    drawLightMarker(frame.light1, frame.resources.markerList, billboard, "Light 1");
    drawLightMarker(frame.light0, frame.resources.markerList, billboard, "Light 0");

    if (!frame.drawLabels && frame.drawShadows) shadowVolumes(frame, frame.light1);
    printErr("before draw pieces\n");

    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_ACCUM_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT |
                 GL_POLYGON_STIPPLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    outlineCheck(frame);
    drawDestinations(frame);
    glPopAttrib();
}

void drawHeadUpTexts(const HeadUpTexts& texts) {
    // The head-up display lies over the scene: with the scene's depth cleared,
    // no piece near the eye hides a text, nor a widget drawn after.
    glClear(GL_DEPTH_BUFFER_BIT);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    drawHeadUp(texts);
    glPopAttrib();
}

void drawFrame(const FrameView& frame) {
    drawScene(frame);
    drawHeadUpTexts(frame.texts);
}

void drawFrame(const FrameView& frame, SceneCache& cache) {
    if (!cache.showKept(frame)) {
        drawScene(frame);
        cache.keepIfStill();
    }
    drawHeadUpTexts(frame.texts);
}
