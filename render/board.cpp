/*
 * Draws the board, its tints and its outlines with immediate-mode OpenGL, so a current context is
 * needed. drawBoard gets the squares in one of three ways, as named quads for picking, from a
 * display list, or as textured quads sent directly, and then adds the outline of the selection.
 * Tints and outlines lie at small heights above the plane, to keep them from flickering against
 * the board. GL's state is shared with the rest of the frame: drawSquareTints puts back what it
 * changes, while outlineSquare sets fixed values at its end.
 */
#include "render/board.h"

#include <GL/glew.h>

#include "render/board_frame.h"

namespace {

// Light worked out per vertex is only interpolated in between, so 100 small quads show a gradient
// that one large quad would lose.
constexpr int BOARD_GRID = 10;  // quads per side, for smoother lighting
constexpr float OUTLINE_HEIGHT = 0.01f;
constexpr float TINT_HEIGHT = 0.004f;  // under the outlines, over the board
// Distinct from the blue selection and the green destinations.
constexpr float LAST_MOVE_TINT[4] = {0.95f, 0.8f, 0.2f, 0.45f};
constexpr float CHECK_TINT[4] = {1.0f, 0.1f, 0.1f, 0.55f};
constexpr float CHECK_OUTLINE[3] = {1.0f, 0.15f, 0.15f};

// The textured board reaches past the playing area, as far as its image's frame.
void emitTexturedBoard(GLuint texture) {
    // Texturing stays on and the texture bound afterwards; what is drawn next without an image
    // must turn it off.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glColor3f(1, 1, 1);
    glNormal3f(0, 1, 0);
    // p and q run from 0 to 1, and 2p - 1 maps them to -1 to 1, so the board spans -k to k: p0 = 0
    // gives x = -k with texture coordinate 1.
    const double k = BOARD_IMAGE_RATIO;
    for (int a = 0; a < BOARD_GRID; ++a) {
        for (int b = 0; b < BOARD_GRID; ++b) {
            // p1 is computed just as the next quad's p0, so neighbours share exact corners and no
            // gaps show.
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
            // Replaces the top of the name stack, so the caller must have pushed a name before; on
            // an empty stack glLoadName is an error. The square in row 6, column 4 is then hit as
            // 6, 4. Names cannot change between glBegin and glEnd, so each square has its own
            // pair.
            glLoadName(GLuint(r));
            glPushName(0);
            glLoadName(GLuint(c));
            glBegin(GL_QUADS);
            const float g = (r + c) % 2 == 0 ? 0.8f : 0.2f;
            glColor3f(g, g, g);
            glNormal3f(0, 1, 0);
            const float x0 = squareEdge(c), x1 = squareEdge(c + 1);
            const float z0 = squareEdge(r), z1 = squareEdge(r + 1);
            glVertex3f(x0, 0, z0);
            glVertex3f(x0, 0, z1);
            glVertex3f(x1, 0, z1);
            glVertex3f(x1, 0, z0);
            glEnd();
            glPopName();
        }
    }
}

void tintSquare(int row, int col, const float (&color)[4]) {
    // A square off the board is passed over without an error.
    if (!onBoard(row, col)) return;
    const float x0 = squareEdge(col), x1 = squareEdge(col + 1);
    const float z0 = squareEdge(row), z1 = squareEdge(row + 1);
    glColor4fv(color);
    glBegin(GL_QUADS);
    glVertex3f(x0, TINT_HEIGHT, z0);
    glVertex3f(x0, TINT_HEIGHT, z1);
    glVertex3f(x1, TINT_HEIGHT, z1);
    glVertex3f(x1, TINT_HEIGHT, z0);
    glEnd();
}

}  // namespace

void drawSquareTints(const FrameView& frame) {
    const SquareMarks& m = frame.marks;
    if (!m.lastMove && m.checkRow < 0) return;
    // These groups cover the state changed below: the switches, the colour, the blend function,
    // and the depth function and mask. A further kind of state needs its bit added here.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    // With colour material on, the tint colours would become the pieces' material.
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);  // the shadow volumes count against the board's depth
    if (m.lastMove) {
        tintSquare(m.fromRow, m.fromCol, LAST_MOVE_TINT);
        tintSquare(m.toRow, m.toCol, LAST_MOVE_TINT);
    }
    // Drawn last, so red lies over amber if both fall on one square.
    if (m.checkRow >= 0) tintSquare(m.checkRow, m.checkCol, CHECK_TINT);
    glPopAttrib();
}

void outlineCheck(const FrameView& frame) {
    const SquareMarks& m = frame.marks;
    if (!onBoard(m.checkRow, m.checkCol)) return;
    // The colour stays set after the call, and lighting and texturing are as the caller left them.
    glColor3fv(CHECK_OUTLINE);
    outlineSquare(m.checkRow, m.checkCol);
}

void outlineSquare(int row, int col) {
    const float x0 = squareEdge(col), x1 = squareEdge(col + 1);
    const float z0 = squareEdge(row), z1 = squareEdge(row + 1);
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
    // Width 1 and, below, GL_LESS are set outright, not restored, so a caller that uses other
    // values must set them again.
    glLineWidth(1);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDepthFunc(GL_LESS);
}

// The list stores the texture's name, not its image, so the texture must exist as long as the list
// is called, and another texture needs a new list. glGenLists gives 0 on failure, which drawBoard
// treats as having no list. The caller owns the list.
GLuint compileBoardList(GLuint texture) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    emitTexturedBoard(texture);
    glEndList();
    return list;
}

void drawBoard(const FrameView& frame, int pick) {
    // Picking comes first because the display list holds no names.
    if (pick)
        drawNamedSquares();
    else if (frame.resources.boardList)
        glCallList(frame.resources.boardList);
    else
        emitTexturedBoard(frame.resources.boardTexture);
    if (frame.selRow >= 0 && frame.selCol >= 0) {
        // Untextured, so that the outline has its own colour on any board image.
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_TEXTURE_2D);
        // The colour is not among the attributes saved above, so it is still blue after
        // glPopAttrib.
        glColor3f(0.2f, 0.2f, 1);
        outlineSquare(frame.selRow, frame.selCol);
        glPopAttrib();
    }
}
