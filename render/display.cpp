// One frame: camera, the two lights, board and pieces in a single lit pass,
// light markers, the stencil shadows of light 1, the selected piece's
// destinations, then the head-up display and the widgets in an orthographic
// frame of -1 to 1 on both axes.
#include "render/display.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>

#include "app/camera.h"
#include "app/globals.h"
#include "font/ffont.h"
#include "math/timestamp.h"
#include "render/board.h"
#include "render/glhelpers.h"
#include "render/hud.h"
#include "render/lighting.h"
#include "render/pieces.h"
#include "render/shadows.h"
#include "widgets/game_panels.h"

namespace {

constexpr double MARKER_RADIUS = 0.05;

void drawText(const char* text, float x, float y) {
    glColor4fv(font.color);
    if (font.data.object) font.data->drawString(text, x, y, font.scaleX, font.scaleY);
}

void drawLightMarker(const Vec3<float>& pos, const double (&billboard)[16], const char* label) {
    glPushMatrix();
    glTranslatef(pos.x, pos.y, pos.z);
    glutSolidSphere(MARKER_RADIUS, 16, 16);
    glMultTransposeMatrixd(billboard);
    glTranslatef(-0.05f, 0.05f, 0);
    drawText(label, 0, 0);
    glPopMatrix();
}

void drawDestinations() {
    const ChessClient& me = clients[0];
    const int count = me.numValidMoves < MAX_VALID_MOVES ? me.numValidMoves : MAX_VALID_MOVES;
    for (int i = 0; i < count; ++i) {
        const int r = me.validMoveRows[i], c = me.validMoveCols[i];
        if (!onBoard(r, c)) continue;
        const ChessPiece& target = board[r * 8 + c];
        if (target.kind != EMPTY && target.team != me.turn)
            glColor3f(0, 1, 0);  // a capture
        else
            glColor3f(0.1f, 0.5f, 0.1f);
        outlineSquare(r, c);
    }
}

void drawHeadUp() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    char text[512];
    formatStatusLine(clients[0], text, sizeof text);
    drawText(text, -0.9f, 0.8f);
    if (typing) {
        chatBuffer[chatlen] = '\0';
        drawText(">>", -0.8f, -0.9f);
        float width = 0, height = 0;
        if (font.data.object) font.data->getRequiredSize(">>", width, height, font.scaleX, font.scaleY);
        drawText(chatBuffer, -0.8f + width, -0.9f);
    }
    formatClock(clients[0].turnDeadline, getTimeStamp(), text, sizeof text);
    drawText(text, 0.6f, 0.8f);
    formatPing(clients[0].ping, text, sizeof text);
    drawText(text, 0.6f, 0.7f);
    if (vm) drawText(vm->text, float(vm->x), float(vm->y));
}

}  // namespace

void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    printErr("before setting up camera\n");
    setupCamera(0, 0, 0);
    printErr("before draw board\n");

    glEnable(GL_LIGHTING);
    setLight(GL_LIGHT0, lpos0, LIGHT0_AMBIENT);
    setLight(GL_LIGHT1, lpos1, nullptr);
    drawBoard(0);
    drawPieces();

    double billboard[16];
    billboardMatrix(billboard);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    drawLightMarker(lpos1, billboard, "Light 1");
    drawLightMarker(lpos0, billboard, "Light 0");

    if (!drawLabels && drawShadows) shadowVolumes(lpos1);
    printErr("before draw pieces\n");

    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_ACCUM_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT |
                 GL_POLYGON_STIPPLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    drawDestinations();
    drawHeadUp();
    glPopAttrib();

    drawPanels(drawOptions);
    glutSwapBuffers();
    printErr("after swap buffers\n");
}
