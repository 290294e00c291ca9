#include "render/pieces.h"

#include <GL/glew.h>

#include "app/animation.h"
#include "app/globals.h"
#include "font/ffont.h"

namespace {

constexpr float LABEL_OFFSET = -0.1f;  // labels start a little to the viewer's left
const float WHITE_LABEL[4] = {1, 1, 1, 1};
const float OTHER_LABEL[4] = {0.4f, 0.4f, 0.4f, 1};

void storeTeamColour(int32_t team) {
    const float* c = team == WHITE ? WHITE_LABEL : OTHER_LABEL;
    for (int i = 0; i < 4; ++i) font.color[i] = c[i];
}

void drawLabel(int32_t kind) {
    glColor4fv(font.color);
    float x = 0, y = 0;
    if (font.data.object) font.data->drawString(pieceName(kind), x, y, font.scaleX, font.scaleY);
}

bool validPiece(const ChessPiece& p) { return p.kind > EMPTY && p.kind <= PAWN && (p.team == BLACK || p.team == WHITE); }

// The piece taken by the running move stays on its square until the move ends.
void drawCapturedPiece(double (&billboard)[16]) {
    const ChessClient& a = clients[0];
    if (!a.animating || a.animCaptured.kind == EMPTY || !validPiece(a.animCaptured)) return;
    glPushMatrix();
    glTranslatef((float(a.animToCol) + 0.5f) * 0.25f - 1, 0, (float(a.animToRow) + 0.5f) * 0.25f - 1);
    if (!drawLabels) {
        glCallList(lists[a.animCaptured.team][a.animCaptured.kind]);
    } else {
        glMultTransposeMatrixd(billboard);
        glTranslatef(LABEL_OFFSET, 0, 0);
        storeTeamColour(a.animCaptured.team);
        drawLabel(a.animCaptured.kind);
    }
    glPopMatrix();
}

}  // namespace

void beginPerPixelLighting(int team, int kind) {
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, phongFP);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, phongVP);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, models[team][kind].getTexture(1));
    glActiveTexture(GL_TEXTURE0);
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

void drawPieces() {
    double billboard[16];
    billboardMatrix(billboard);
    drawCapturedPiece(billboard);
    const bool perPixel = haveFP && drawSpec;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const ChessPiece& p = board[r * 8 + c];
            if (p.kind == EMPTY || !validPiece(p)) continue;
            glPushMatrix();
            const float x = float(((0.25 * c - 1) + (0.25 * (c + 1) - 1)) * 0.5);
            const float z = float(((0.25 * r - 1) + (0.25 * (r + 1) - 1)) * 0.5);
            Vec3<float> pos(x, 0, z);
            getAnimPos(pos, r, c);
            glTranslatef(pos.x, pos.y, pos.z);
            if (perPixel) beginPerPixelLighting(p.team, p.kind);
            if (!drawLabels) glCallList(lists[p.team][p.kind]);
            if (perPixel) endPerPixelLighting();
            glPopMatrix();

            glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_LIGHTING);
            glPushMatrix();
            glTranslatef(pos.x, pos.y, pos.z);
            glMultTransposeMatrixd(billboard);
            glTranslatef(LABEL_OFFSET, 0, 0);
            storeTeamColour(p.team);
            if (drawLabels) drawLabel(p.kind);
            glPopMatrix();
            glPopAttrib();
        }
    }
}
