/*
 * Drives the window's periodic work from a GLUT timer: animation, message expiry, network polling,
 * the computer player and redraws. Each tick schedules the next.
 */
#include <GL/glew.h>
#include <GL/freeglut.h>

#include "app/animation.h"
#include "app/callbacks.h"
#include "app/computer_player.h"
#include "app/session.h"
#include "app/outgoing.h"
#include "app/visual_message.h"
#include "math/timestamp.h"

namespace {

constexpr unsigned TICK_MS = 10;
constexpr int TICKS_PER_REDRAW = 3;
constexpr int TICKS_PER_PING = 10;
constexpr double FIRST_POLL_SECONDS = 0.0005;
constexpr double SECOND_POLL_SECONDS = 0.001;

}  // namespace

void redisplay_func(int value) {
    static timeval last = getTimeStamp();
    static int cnt = 0;
    // The first tick has no predecessor, so the animation starts with a zero step.
    const double elapsed = cnt == 0 ? 0.0 : secondsSince(last);
    ++cnt;
    stepHalfTurn(elapsed);
    expireMessage();
    last = getTimeStamp();

    clients[0].recvMessage(FIRST_POLL_SECONDS);
    if (localGame) {
        clients[1].recvMessage(SECOND_POLL_SECONDS);
    } else {
        const double now = nowSeconds();
        // At 10 ms a tick, every tenth tick pings about every 100 ms.
        if (clients[0].joined && cnt % TICKS_PER_PING == 0) sendPing(clients[0], now);
        clients[0].recvMessage(SECOND_POLL_SECONDS);
    }
    // GLUT timers fire once, so without this the ticking would stop.
    glutTimerFunc(TICK_MS, redisplay_func, value);
    computerPlayerTick();
    // Every third tick gives a redraw about every 30 ms.
    if (cnt % TICKS_PER_REDRAW == 0) glutPostRedisplay();
}
