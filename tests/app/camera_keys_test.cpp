// The view keys and the wheel as the input callbacks get them: zoom within
// reach, the half-turn, and the reset that keeps the side the view faces.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "game/view_state.h"
#include "window/callbacks.h"
#include "window/player_camera.h"
#include "tests/support/gl_context.h"

namespace {

// freeglut reports wheel notches as presses of buttons 3 and 4.
constexpr int WHEEL_UP = 3;
constexpr int WHEEL_DOWN = 4;

void wheel(int button, int times) {
    for (int i = 0; i < times; ++i) mouseButton(button, GLUT_DOWN, 10, 10, 0);
}

class CameraKeys : public GlTest {};

TEST_F(CameraKeys, WheelZoomsWithinReachAndZResets) {
    resetCamera();
    const float start = cpos.z;
    wheel(WHEEL_UP, 1);
    EXPECT_GT(cpos.z, start) << "the wheel up brings the eye nearer";
    // Far more notches than the range needs, so the eye rests on its limit and one more must leave
    // cpos.z exactly equal.
    wheel(WHEEL_UP, 100);
    const float nearest = cpos.z;
    wheel(WHEEL_UP, 1);
    EXPECT_EQ(cpos.z, nearest) << "no nearer than the nearest";
    wheel(WHEEL_DOWN, 200);
    // The eye's z is negative, so farther away means a smaller value.
    EXPECT_LT(cpos.z, start);
    EXPECT_GT(cpos.z, -10.0f) << "no farther than reach";
    // The tilt of 70 must return to 40, while the turn of 200 settles on 180 rather than 0.
    crot = Vec3<float>(70, 200, 0);
    keys('z', 0, 0);
    EXPECT_EQ(cpos.z, start);
    EXPECT_FLOAT_EQ(crot.x, 40.0f);
    EXPECT_FLOAT_EQ(crot.y, 180.0f) << "the reset keeps the side the view faces";
}

TEST_F(CameraKeys, VStartsAHalfTurnOnlyWhenNoneIsUnderWay) {
    resetCamera();
    keys('v', 0, 0);
    EXPECT_GT(rotating, 0.0);
    const double left = rotating;
    // Stands for a turn half done: a second v that restarted it would change this value.
    rotating = left / 2;
    keys('v', 0, 0);
    EXPECT_EQ(rotating, left / 2) << "a second v waits for the turn to end";
    resetCamera();
    EXPECT_EQ(rotating, 0.0);
}

}  // namespace
