#include "render/board.h"

#include <GL/glew.h>

#include "app/globals.h"

namespace {

// The textured board reaches past the playing area; its image holds the
// squares in the central 1/1.1584 with a frame around them.
constexpr double BOARD_EXTENT = 1.1584;
constexpr int BOARD_GRID = 10;  // quads per side, for smoother lighting
constexpr float OUTLINE_HEIGHT = 0.01f;

double squareEdge(int i) { return 0.25 * i - 1; }

void drawTexturedBoard() {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, boardtex);
    glBegin(GL_QUADS);
    glColor3f(1, 1, 1);
    glNormal3f(0, 1, 0);
    const double k = BOARD_EXTENT;
    for (int a = 0; a < BOARD_GRID; ++a) {
        for (int b = 0; b < BOARD_GRID; ++b) {
            const double p0 = double(a) / BOARD_GRID, p1 = double(a + 1) / BOARD_GRID;
            const double q0 = double(b) / BOARD_GRID, q1 = double(b + 1) / BOARD_GRID;
            // The image is mirrored along x.
            glTexCoord2d(1 - p0, q0);
            glVertex3d((2 * p0 - 1) * k, 0, (2 * q0 - 1) * k);
            glTexCoord2d(1 - p0, q1);
            glVertex3d((2 * p0 - 1) * k, 0, (2 * q1 - 1) * k);
            glTexCoord2d(1 - p1, q1);
            glVertex3d((2 * p1 - 1) * k, 0, (2 * q1 - 1) * k);
            glTexCoord2d(1 - p1, q0);
            glVertex3d((2 * p1 - 1) * k, 0, (2 * q0 - 1) * k);
        }
    }
    glEnd();
}

void drawNamedSquares() {
    glDisable(GL_TEXTURE_2D);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            glLoadName(GLuint(r));
            glPushName(0);
            glLoadName(GLuint(c));
            glBegin(GL_QUADS);
            const float g = (r + c) % 2 == 0 ? 0.8f : 0.2f;
            glColor3f(g, g, g);
            glNormal3f(0, 1, 0);
            const float x0 = float(squareEdge(c)), x1 = float(squareEdge(c + 1));
            const float z0 = float(squareEdge(r)), z1 = float(squareEdge(r + 1));
            glVertex3f(x0, 0, z0);
            glVertex3f(x0, 0, z1);
            glVertex3f(x1, 0, z1);
            glVertex3f(x1, 0, z0);
            glEnd();
            glPopName();
        }
    }
}

}  // namespace

void outlineSquare(int row, int col) {
    const float x0 = float(squareEdge(col)), x1 = float(squareEdge(col + 1));
    const float z0 = float(squareEdge(row)), z1 = float(squareEdge(row + 1));
    glEnable(GL_POLYGON_OFFSET_LINE);
    glDepthFunc(GL_LEQUAL);
    glPolygonOffset(0, 0);
    glLineWidth(4);
    glBegin(GL_LINE_LOOP);
    glVertex3f(x0, OUTLINE_HEIGHT, z0);
    glVertex3f(x0, OUTLINE_HEIGHT, z1);
    glVertex3f(x1, OUTLINE_HEIGHT, z1);
    glVertex3f(x1, OUTLINE_HEIGHT, z0);
    glEnd();
    glLineWidth(1);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDepthFunc(GL_LESS);
}

void drawBoard(int pick) {
    if (pick)
        drawNamedSquares();
    else
        drawTexturedBoard();
    if (selPos[0] >= 0 && selPos[1] >= 0) {
        glColor3f(0.2f, 0.2f, 1);
        outlineSquare(selPos[0], selPos[1]);
    }
}
