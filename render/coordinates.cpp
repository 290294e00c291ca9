// The letters lie flat on the frame of the board image (render/board_frame.h),
// halfway between the squares and the image's edge. Which edges carry them
// follows the camera's turn about y, so that after the view turns to the
// other side they read upright again; picking is not affected, since they
// are drawn only in the scene.
#include "render/coordinates.h"

#include <GL/glew.h>

#include <cmath>

#include "font/ffont.h"
#include "render/board_frame.h"

namespace {

constexpr float LETTER_HEIGHT = 0.085f;  // in board units, inside the frame's 0.158
constexpr float LIFT = 0.002f;           // above the board, under the tints and outlines
// Light on the dark wood of every theme's frame.
constexpr float LETTER_COLOUR[4] = {0.96f, 0.92f, 0.8f, 1};

// Middle of the frame beyond the last square.
const float FRAME_MIDDLE = float(1.0 + (BOARD_IMAGE_RATIO - 1.0) / 2);

// One label centred at (x, z), flat on the board, its top away from a viewer
// on the side of +z (turned half round for a viewer on the other side).
void drawLabel(const char* text, float x, float z, bool turned) {
    float width = 0, height = 0;
    fontGetPreferredSize(text, width, height);
    if (height <= 0) return;
    const float scale = LETTER_HEIGHT / height;
    glPushMatrix();
    glTranslatef(x, LIFT, z);
    if (turned) glRotatef(180, 0, 1, 0);
    glRotatef(-90, 1, 0, 0);  // the text's up becomes -z, its face +y
    glScalef(scale, scale, scale);
    drawText(text, -width / 2, -height / 3, LETTER_COLOUR);
    glPopMatrix();
}

}  // namespace

void drawCoordinates(const FrameView& frame) {
    if (!frame.drawCoordinates) return;
    // The camera turned more than a quarter round looks from BLACK's end.
    const bool turned = std::cos(frame.camera.rot.y * float(M_PI) / 180) < 0;
    const float near = turned ? -FRAME_MIDDLE : FRAME_MIDDLE;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    for (int i = 0; i < 8; ++i) {
        const char file[2] = {char('a' + i), '\0'};
        const char rank[2] = {char('8' - i), '\0'};  // row 0 is rank 8
        drawLabel(file, squareCentre(i), near, turned);
        drawLabel(rank, -near, squareCentre(i), turned);
    }
    glPopAttrib();
}
