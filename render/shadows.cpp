// Depth-pass stencil shadow volumes. For every piece the silhouette edges of
// its closed shadow mesh, seen from the light, are extruded away from the
// light into quads. The stencil buffer counts the quad faces in front of the
// visible surface at each pixel, back faces up and front faces down; a pixel
// whose count is not zero lies inside a volume and is darkened once. Each
// silhouette edge is found from its lit side only, so each volume side is
// drawn once per pass. There are no caps: the count is exact while the eye is
// outside every volume.
//
// The count at a pixel only involves the volume sides between the eye and the
// visible surface. While the eye is above the board's plane and everything
// drawn so far (board, pieces, light markers) lies on or above it, that whole
// segment lies on or above the plane too, so the part of a volume below the
// board can never count: the sides end on the board instead of running on for
// 100 units, which spares the rasteriser most of their area. Only the
// background can lie below, and it is black, which darkens to black.
//
// The silhouettes are kept per square and found again only when the piece,
// its place or the light changes.
#include "render/shadows.h"

#include <GL/glew.h>

#include <vector>

#include "gl/glhelpers.h"
#include "mesh/shadow_caster.h"
#include "render/board_frame.h"

namespace {

constexpr float EXTRUSION = 100;
constexpr float DARKENING_ALPHA = 0.25f;
// A light marker (its sphere and its label) stays within this distance of the light.
constexpr float MARKER_REACH = 0.25f;

// The silhouette quads of the piece on one square, in the piece's frame.
struct SquareVolume {
    unsigned caster = 0;  // ShadowCaster::serial; 0 for none yet
    Vec3<float> light;
    bool hasFloor = false;
    float floor = 0;
    std::vector<Vec3<float>> quads;
};

SquareVolume volumes[BOARD_SQUARES];

// The quads of `caster` for a light and floor in its frame, found again when
// any of them differs from what the square last held.
const std::vector<Vec3<float>>& volumeOf(int square, const ShadowCaster& caster, const Vec3<float>& light,
                                         const float* floor) {
    SquareVolume& v = volumes[square];
    const bool same = v.caster == caster.serial && v.light == light && v.hasFloor == (floor != nullptr) &&
                      (!floor || v.floor == *floor);
    if (!same) {
        v.caster = caster.serial;
        v.light = light;
        v.hasFloor = floor != nullptr;
        v.floor = floor ? *floor : 0;
        v.quads.clear();
        silhouetteQuads(caster, light, EXTRUSION, floor, v.quads);
    }
    return v.quads;
}

// The eye's height over the board's plane, from the camera's rigid modelview matrix.
float eyeHeight() {
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    return float(-(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]));
}

void countVolume(const std::vector<Vec3<float>>& quads) {
    if (quads.empty()) return;
    glVertexPointer(3, GL_FLOAT, 0, quads.data());
    const GLsizei n = GLsizei(quads.size());
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glDrawArrays(GL_QUADS, 0, n);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    glCullFace(GL_BACK);
    glDrawArrays(GL_QUADS, 0, n);
}

void darkenShadowedPixels() {
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    {
        ViewportAsUnitSquare unitSquare;
        glColor4f(0, 0, 0, DARKENING_ALPHA);
        glDisable(GL_LIGHTING);
        screenFillingQuad(0);
    }
}

}  // namespace

void shadowVolumes(const FrameView& frame, const Vec3<float>& light) {
    const bool onBoardOnly = eyeHeight() > 0 && frame.light0.y >= MARKER_REACH && frame.light1.y >= MARKER_REACH;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    const MoveInFlight& move = frame.move;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const ChessPiece& p = frame.board[r * 8 + c];
            if (!isPiece(p)) continue;
            const float x0 = squareCentre(c), z0 = squareCentre(r);
            const bool moving = move.active && r == move.toRow && c == move.toCol;
            const bool alongside = frame.companion.active && r == frame.companion.toRow && c == frame.companion.toCol;
            const bool held = frame.dragged.active && r == frame.dragged.toRow && c == frame.dragged.toCol;
            const Vec3<float> pos = held     ? frame.dragged.pos
                                    : moving ? move.pos
                                    : alongside ? frame.companion.pos
                                                : Vec3<float>(x0, 0, z0);
            // The board's plane in the piece's frame.
            const float floor = -pos.y;
            glPushMatrix();
            glTranslatef(pos.x, pos.y, pos.z);
            // The silhouette is taken from the home square, also while the piece moves.
            countVolume(volumeOf(r * 8 + c, frame.resources.shadowCasters[p.team][p.kind],
                                 Vec3<float>(light.x - x0, light.y, light.z - z0), onBoardOnly ? &floor : nullptr));
            glPopMatrix();
        }
    }
    darkenShadowedPixels();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glPopClientAttrib();
    glPopAttrib();
}
