#include <GL/glew.h>
#include <GL/freeglut.h>

#include "game/animation.h"
#include "window/callbacks.h"
#include "game/computer_player.h"
#include "game/low_time.h"
#include "game/rejoin.h"
#include "game/replay.h"
#include "game/session.h"
#include "game/outgoing.h"
#include "game/visual_message.h"
#include "math/timestamp.h"

namespace {

constexpr unsigned TICK_MS = 10;
constexpr int TICKS_PER_REDRAW = 3;
constexpr int TICKS_PER_PING = 10;
constexpr int MAX_TICKS_BEHIND = 10;  // ticks caught up at once at most; beyond, the cadence restarts
constexpr double FIRST_POLL_SECONDS = 0.0005;
constexpr double SECOND_POLL_SECONDS = 0.001;

// The delay to the next tick, so that ticks keep a 10 ms cadence: the time
// this tick's work and the frames drawn since took comes off the next wait,
// and ticks that fell behind (after a frame longer than three ticks) follow
// at once, so that the next redraw is not put off by three more whole ticks.
// Re-arming a plain 10 ms after each tick added that time to every tick, and
// the designed 33 frames per second became about 22 once a frame took 15 ms.
// After a long stall (the computer player's search) the cadence starts afresh
// rather than catching up with a burst of ticks.
unsigned nextTickDelay() {
    static double due = 0;
    const double now = nowSeconds() * 1000;
    due += TICK_MS;
    if (due < now - MAX_TICKS_BEHIND * TICK_MS || due > now + TICK_MS) due = now + TICK_MS;
    return due > now ? unsigned(due - now) : 0;
}

}  // namespace

void redisplay_func(int value) {
    static timeval last = getTimeStamp();
    static int cnt = 0;
    const double elapsed = cnt == 0 ? 0.0 : secondsSince(last);
    ++cnt;
    stepHalfTurn(elapsed);
    advanceReplayAutoplay(elapsed);
    expireMessage();
    last = getTimeStamp();

    clients[0].recvMessage(FIRST_POLL_SECONDS);
    if (localGame) {
        clients[1].recvMessage(SECOND_POLL_SECONDS);
    } else {
        const double now = nowSeconds();
        if (clients[0].joined && cnt % TICKS_PER_PING == 0) sendPing(clients[0], now);
        clients[0].recvMessage(SECOND_POLL_SECONDS);
        rejoinTick();
    }
    glutTimerFunc(nextTickDelay(), redisplay_func, value);
    computerPlayerTick();
    lowTimeTick();
    if (cnt % TICKS_PER_REDRAW == 0) glutPostRedisplay();
}
