#include "render/pieces.h"

#include <GL/glew.h>

#include "font/ffont.h"
#include "render/board_frame.h"
#include "render/camera.h"

namespace {

constexpr float LABEL_OFFSET = -0.1f;  // labels start a little to the viewer's left
// A piece seen with fewer pixels than this to a world unit is drawn from its
// coarse model: at 640 x 480 the far half of the board, where a full model
// puts several triangles on a pixel and the two look the same; the near
// pieces, and all at larger windows, keep their full detail.
constexpr double COARSE_BELOW_PIXELS_PER_UNIT = 220;
const float WHITE_LABEL[4] = {1, 1, 1, 1};
const float OTHER_LABEL[4] = {0.4f, 0.4f, 0.4f, 1};

// The piece's name on a plane facing the viewer, starting at the current origin.
void drawLabel(const ChessPiece& p, const double (&billboard)[16]) {
    glMultTransposeMatrixd(billboard);
    glTranslatef(LABEL_OFFSET, 0, 0);
    drawText(pieceName(p.kind), 0, 0, p.team == WHITE ? WHITE_LABEL : OTHER_LABEL);
}

// The display list of the piece's model, coarse when it is seen small. The
// current modelview matrix holds the camera and the piece's translation.
GLuint modelList(const FrameView& frame, const ChessPiece& p) {
    const SceneResources& r = frame.resources;
    if (!r.coarseLists || !r.coarseLists[p.team][p.kind]) return r.lists[p.team][p.kind];
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const double depth = -m[14];  // the origin (the piece's place) in eye space, along the view axis
    const bool small = depth > 0 && pixelsPerUnit(frame.camera, depth) < COARSE_BELOW_PIXELS_PER_UNIT;
    return small ? r.coarseLists[p.team][p.kind] : r.lists[p.team][p.kind];
}

void drawPiece(const FrameView& frame, const ChessPiece& p, const Vec3<float>& pos, const double (&billboard)[16],
               bool perPixel) {
    glPushMatrix();
    glTranslatef(pos.x, pos.y, pos.z);
    if (frame.drawLabels) {
        glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        drawLabel(p, billboard);
        glPopAttrib();
    } else {
        if (perPixel) bindSpecularMap(frame.resources, p.team, p.kind);
        glCallList(modelList(frame, p));
    }
    glPopMatrix();
}

}  // namespace

void beginPerPixelLighting(const SceneResources& resources) {
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, resources.phongFP);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, resources.phongVP);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
}

void bindSpecularMap(const SceneResources& resources, int team, int kind) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, resources.shadowMeshes[team][kind].getTexture(1));
    glActiveTexture(GL_TEXTURE0);
}

void beginPerPixelLighting(const SceneResources& resources, int team, int kind) {
    beginPerPixelLighting(resources);
    bindSpecularMap(resources, team, kind);
}

void endPerPixelLighting() {
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
}

void billboardMatrix(double (&m)[16]) {
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
}

void drawPieces(const FrameView& frame) {
    double billboard[16];
    billboardMatrix(billboard);
    const MoveInFlight& move = frame.move;
    // The piece taken by the running move stays on its square until the move
    // ends, lit by the fixed pipeline only.
    if (move.active && isPiece(move.captured)) {
        const Vec3<float> home(squareCentre(move.capturedCol), 0, squareCentre(move.capturedRow));
        drawPiece(frame, move.captured, home, billboard, false);
    }
    // The programs stay bound for all the pieces; only the specular map
    // changes from one piece to the next.
    const bool perPixel = frame.perPixel && !frame.drawLabels;
    if (perPixel) beginPerPixelLighting(frame.resources);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const ChessPiece& p = frame.board[r * 8 + c];
            if (!isPiece(p)) continue;
            const bool moving = move.active && r == move.toRow && c == move.toCol;
            const bool alongside = frame.companion.active && r == frame.companion.toRow && c == frame.companion.toCol;
            const bool held = frame.dragged.active && r == frame.dragged.toRow && c == frame.dragged.toCol;
            const Vec3<float> pos = held     ? frame.dragged.pos
                                    : moving ? move.pos
                                    : alongside ? frame.companion.pos
                                                : Vec3<float>(squareCentre(c), 0, squareCentre(r));
            drawPiece(frame, p, pos, billboard, perPixel);
        }
    }
    if (perPixel) endPerPixelLighting();
}
