// Depth-pass stencil shadow volumes. For every piece the silhouette edges of
// its closed shadow mesh, seen from the light, are extruded away from the
// light into quads. The stencil buffer counts the quad faces in front of the
// visible surface at each pixel, back faces up and front faces down; a pixel
// whose count is not zero lies inside a volume and is darkened once. Each
// silhouette edge is found from its lit side only, so each volume side is
// drawn once per pass. There are no caps: the count is exact while the eye is
// outside every volume.
#include "render/shadows.h"

#include <GL/glew.h>

#include <vector>

#include "render/board_frame.h"

namespace {

constexpr float EXTRUSION = 100;
constexpr float SILHOUETTE_THRESHOLD = 0.0f;
constexpr float DARKENING_ALPHA = 0.25f;

// Face normals turned to agree with the vertex normal of each face's first corner.
void faceNormals(const DefMesh& m, std::vector<Vec3<float>>& out) {
    out.assign(size_t(m.ntri), Vec3<float>());
    for (int t = 0; t < m.ntri; ++t) {
        const HalfEdge* e = m.tris[t].edge;
        if (!e) continue;
        const Vec3<float>& a = m.verts[e->vertex];
        const Vec3<float>& b = m.verts[e->next->vertex];
        const Vec3<float>& c = m.verts[e->next->next->vertex];
        Vec3<float> n = (b - a).cross(c - a).normalized();
        if (n.dot(m.normals[e->vertex]) < 0) n = -n;
        out[size_t(t)] = n;
    }
}

void emitSilhouetteQuads(const DefMesh& m, const std::vector<Vec3<float>>& normals, const Vec3<float>& light) {
    for (int t = 0; t < m.ntri; ++t) {
        const HalfEdge* first = m.tris[t].edge;
        if (!first) continue;
        const HalfEdge* h = first;
        do {
            const Vec3<float>& p0 = m.verts[h->vertex];
            const Vec3<float>& p1 = m.verts[h->next->vertex];
            const Vec3<float> d0 = (light - p0).normalized();
            const Vec3<float> d1 = (light - p1).normalized();
            const Vec3<float> mid = (d0 + d1).normalized();
            if (h->opp && normals[size_t(h->face)].dot(mid) >= SILHOUETTE_THRESHOLD &&
                normals[size_t(h->opp->face)].dot(mid) < SILHOUETTE_THRESHOLD) {
                glVertex3fv(p0.data());
                glVertex3fv((p0 - d0 * EXTRUSION).data());
                glVertex3fv((p1 - d1 * EXTRUSION).data());
                glVertex3fv(p1.data());
            }
            h = h->next;
        } while (h != first);
    }
}

void countVolume(const DefMesh& m, const Vec3<float>& light) {
    std::vector<Vec3<float>> normals;
    faceNormals(m, normals);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glBegin(GL_QUADS);
    emitSilhouetteQuads(m, normals, light);
    glEnd();
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    glCullFace(GL_BACK);
    glBegin(GL_QUADS);
    emitSilhouetteQuads(m, normals, light);
    glEnd();
}

void darkenShadowedPixels() {
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(0, 0, 0, DARKENING_ALPHA);
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void shadowVolumes(const FrameView& frame, const Vec3<float>& light) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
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
            const Vec3<float> pos = moving ? move.pos : Vec3<float>(x0, 0, z0);
            glPushMatrix();
            glTranslatef(pos.x, pos.y, pos.z);
            // The silhouette is taken from the home square, also while the piece moves.
            countVolume(frame.resources.shadowMeshes[p.team][p.kind], Vec3<float>(light.x - x0, light.y, light.z - z0));
            glPopMatrix();
        }
    }
    darkenShadowedPixels();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glPopAttrib();
}
