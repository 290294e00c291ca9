#pragma once
// A GL test fixture with the game's piece set, board image and font loaded
// once from the run directory, and the view state as a new game has it.
#include <GL/glew.h>
#include <GL/glu.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "window/player_camera.h"
#include "window/pieceset.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "chess/rules.h"
#include "font/ffont.h"
#include "tests/support/gl_context.h"

class GameScene : public GlTest {
public:
    static constexpr int SIZE = gltest::WINDOW_SIZE;

protected:
    void SetUp() override {
        GlTest::SetUp();
        static bool loaded = false;
        if (!loaded) {
            loaded = true;
            // The piece set and board image are read from the run directory.
            if (chdir(CHESS_RUN_DIR) != 0) FAIL() << "no run directory";
            std::strcpy(modelDir, "models/");
            ::testing::internal::CaptureStdout();
            loadPieceSet();
            font = loadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24, 20.0f / 480);
            ::testing::internal::GetCapturedStdout();
        }
        ww = wh = SIZE;
        glViewport(0, 0, SIZE, SIZE);
        cpos = Vec3<float>(0, 0, -2.5f);
        crot = Vec3<float>(40, 0, 0);
        rotating = 0;
        selPos[0] = selPos[1] = -1;
        lpos0 = lpos1 = Vec3<float>(0, 1, 0);
        drawShadows = 1;
        drawLabels = drawSpec = drawOptions = typing = chatlen = 0;
        chatBuffer[0] = '\0';
        clients[0] = ChessClient();
        initBoard(board);
        glEnable(GL_DEPTH_TEST);
    }

    // Window position of a world point under the player's camera.
    static void project(float x, float y, float z, double& wx, double& wy) {
        setupCamera(0, 0, 0);
        GLdouble model[16], proj[16];
        GLint view[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetIntegerv(GL_VIEWPORT, view);
        double wz;
        gluProject(x, y, z, model, proj, view, &wx, &wy, &wz);
    }

    static const unsigned char* pixel(const std::vector<unsigned char>& img, int x, int y) {
        return &img[(size_t(y) * SIZE + size_t(x)) * 4];
    }
    static int brightness(const std::vector<unsigned char>& img, int x, int y) {
        const unsigned char* p = pixel(img, x, y);
        return p[0] + p[1] + p[2];
    }
};
