// One frame: camera, the two lights, board, the tints of the last move and of
// a king in check, and the pieces in a single lit pass, light markers, the
// stencil shadows of light 1, the outlines of the king in check and of the
// selected piece's destinations, then the head-up display in an orthographic
// frame of -1 to 1 on both axes, where the caller then draws the widgets.
#include "render/display.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "font/ffont.h"
#include "render/board.h"
#include "render/camera.h"
#include "render/coordinates.h"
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

// A text over the scene, legible on white pieces and on the dark board edge
// alike: a dark outline one pixel wide, then the text in the font's colour.
void drawFloatingText(const char* text, float x, float y, const float* color = nullptr) {
    static const float OUTLINE[4] = {0, 0, 0, 1};
    const float pixel = 1 / HUD_PIXELS_PER_UNIT;  // at the reference size and above
    // The outline darkens the colours only: the frame's alpha is the text's alone.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) drawText(text, x + float(dx) * pixel, y + float(dy) * pixel, OUTLINE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (color)
        drawText(text, x, y, color);
    else
        drawText(text, x, y);
}

// The words of text in lines no wider than width.
std::vector<std::string> wrapped(const std::string& text, float width) {
    std::vector<std::string> lines;
    std::string line, word;
    std::istringstream words(text);
    while (words >> word) {
        const std::string longer = line.empty() ? word : line + " " + word;
        float w = 0, h = 0;
        fontGetPreferredSize(longer.c_str(), w, h);
        if (w > width && !line.empty()) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The timed message on a dark band, which keeps it apart from the pieces and
// panels under it; a line too long for the window goes on in the lines below,
// and the whole stays inside the window.
void drawMessage(const char* text, float x, float y, float extentX) {
    const float margin = 8 / HUD_PIXELS_PER_UNIT;
    const std::vector<std::string> lines = wrapped(text, 2 * extentX - 2 * margin);
    float widest = 0, height = 0;
    for (const std::string& line : lines) {
        float w = 0;
        fontGetPreferredSize(line.c_str(), w, height);
        widest = std::max(widest, w);
    }
    x = std::max(-extentX + margin, std::min(x, extentX - margin - widest));
    const float step = 1.2f * height, pad = 4 / HUD_PIXELS_PER_UNIT;
    const float bottom = y - step * float(lines.size() - 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glColor4f(0, 0, 0, 0.6f);
    glRectf(x - pad, bottom - 0.3f * height, x + widest + pad, y + height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    for (size_t i = 0; i < lines.size(); ++i) drawFloatingText(lines[i].c_str(), x, y - step * float(i));
}

void drawHeadUp(const HeadUpTexts& texts) {
    const float ex = texts.extentX, ey = texts.extentY;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-ex, ex, -ey, ey, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Anchored to the window's corners, at the places they have at 640 x 480.
    drawFloatingText(texts.status, -ex + 0.1f, ey - 0.2f);
    if (texts.chatLine) {
        const char* prompt = texts.linePrompt;
        drawFloatingText(prompt, -ex + 0.2f, -ey + 0.1f);
        float width = 0, height = 0;
        fontGetPreferredSize(prompt, width, height);
        drawFloatingText(texts.chatLine, -ex + 0.2f + width, -ey + 0.1f);
    }
    // Both game clocks are wider than the turn clock: kept inside the window.
    static const float URGENT[4] = {1, 0.2f, 0.2f, 1};
    float clockWidth = 0, clockHeight = 0;
    fontGetPreferredSize(texts.clock, clockWidth, clockHeight);
    const float clockX = std::min(ex - 0.4f, ex - 0.05f - clockWidth);
    drawFloatingText(texts.clock, clockX, ey - 0.2f, texts.clockUrgent ? URGENT : nullptr);
    drawFloatingText(texts.ping, ex - 0.4f, ey - 0.3f);
    if (texts.message) drawMessage(texts.message, texts.messageX, texts.messageY, ex);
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
    drawCoordinates(frame);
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
    glDisable(GL_DEPTH_TEST);  // an outline and its text lie at one depth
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
