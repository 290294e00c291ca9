#include <GL/freeglut.h>

#include "app/callbacks.h"

constexpr unsigned TICK_MS = 10;
constexpr int TICKS_PER_REDRAW = 3;

void redisplay_func(int value) {
    static int cnt = 0;
    ++cnt;
    glutTimerFunc(TICK_MS, redisplay_func, value);
    if (cnt % TICKS_PER_REDRAW == 0) glutPostRedisplay();
}
