// Times the game's frame as the window draws it: the shell's display() (move
// animation, gathering the frame, the renderer, the widgets, the swap) in a
// hidden window of the given size, after the same start-up as the game. This
// program supplies its own glutSwapBuffers, which the shell's code calls: it
// reads the frame back when a picture is wanted, swaps with GLUT's own, then
// waits with glFinish, so that a frame's time includes all of its drawing.
//
//   frame_bench [--size WxH] [--frames N] [--shots DIR]
//       prints the time from process start to the first frame, then for the
//       initial position and a middlegame, with shadows and per-pixel lighting
//       both on and both off, and both with them on while the camera turns
//       (every frame a new view), the median and 95th percentile frame time;
//       with --shots also writes the pictures of the comparison set into DIR.
//   frame_bench --game SECONDS [--port N]
//       plays a local game (server on port N, default 6667) in a shown window
//       with the game's own timer for that long and prints the frames shown
//       per second.
//
// Run it in the run directory (settings, models, programs), under an X
// display; scripts/frame_bench.sh does both.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "window/callbacks.h"
#include "game/playmode.h"
#include "game/session.h"
#include "game/settings.h"
#include "app/startup.h"
#include "game/view_state.h"
#include "window/window.h"
#include "chess/rules.h"
#include "data/generator/png_writer.h"
#include "tests/support/board_text.h"
#include "widgets/game_panels.h"

namespace {

using Clock = std::chrono::steady_clock;

// Row 0 (black's back row) first; upper case is white.
const char* const MIDDLEGAME =
    "r..q.rk. pp..bppp ..n..n.. ...p.... ...P.... ..N..N.. PP..QPPP R....RK.";

FILE* report = stderr;  // the figures; standard output takes the game's diagnostics
std::vector<unsigned char>* capture = nullptr;  // where the next swap leaves the frame
int swaps = 0;
Clock::time_point lastSwap;
std::vector<double> swapGaps;  // seconds between swaps, in --game mode

// Seconds since this process was started by the kernel (to 1/CLK_TCK).
double secondsSinceProcessStart() {
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // Field 22, counted after the command name, which may hold blanks.
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1;
    unsigned long long start = 0;
    int field = 2;
    for (; *p && field < 22; ++p)
        if (*p == ' ') ++field;
    if (std::sscanf(p, "%llu", &start) != 1) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - double(start) / double(sysconf(_SC_CLK_TCK));
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Case {
    const char* position;  // "initial" or "middlegame"
    bool effects;          // shadows and per-pixel lighting
    bool turning = false;  // the camera turns a little every frame, as in a half-turn
};

void setPosition(const char* position) {
    if (std::strcmp(position, "middlegame") == 0)
        boardFromText(board, MIDDLEGAME);
    else
        initBoard(board);
}

void setEffects(bool on) {
    drawShadows = on ? 1 : 0;
    drawSpec = on ? 1 : 0;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(q * double(v.size()));
    if (i >= v.size()) i = v.size() - 1;
    return v[i];
}

void timeCase(const Case& c, int frames) {
    setPosition(c.position);
    setEffects(c.effects);
    const Vec3<float> camera = crot;
    for (int i = 0; i < 3; ++i) display();  // warm caches and the driver's shader variants
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        if (c.turning) crot.y += 180.0f / float(frames);
        const Clock::time_point t = Clock::now();
        display();
        ms.push_back(msSince(t));
    }
    crot = camera;
    const std::string name = std::string(c.position) + (c.turning ? "-turning" : "");
    std::fprintf(report, "frame %-18s %4dx%-4d %-3s median_ms %7.2f p95_ms %7.2f\n", name.c_str(), ww, wh,
                 c.effects ? "on" : "off", percentile(ms, 0.5), percentile(ms, 0.95));
}

void writeFrame(const std::string& path) {
    std::vector<unsigned char> rgb;
    capture = &rgb;
    display();
    capture = nullptr;
    Picture picture(ww, wh, 3);
    const size_t row = size_t(ww) * 3;
    for (int y = 0; y < wh; ++y)
        std::memcpy(&picture.pixels[size_t(y) * row], &rgb[size_t(wh - 1 - y) * row], row);
    writePng(path, picture);
}

// The pictures compared before and after a change of the renderer: the start
// of a game, a selected piece with its destinations, long shadows from a low
// light, a middlegame, the fixed pipeline without shadows, and the labels.
void writeShots(const std::string& dir) {
    initBoard(board);
    setEffects(true);
    writeFrame(dir + "/initial.png");
    selPos[0] = 6;
    selPos[1] = 4;
    clients[0].turn = WHITE;
    clients[0].numValidMoves = 2;
    clients[0].validMovesFor.row = 6;  // the list answers the selected square
    clients[0].validMovesFor.col = 4;
    clients[0].validMoveRows[0] = 5;
    clients[0].validMoveCols[0] = 4;
    clients[0].validMoveRows[1] = 4;
    clients[0].validMoveCols[1] = 4;
    writeFrame(dir + "/selected.png");
    selPos[0] = selPos[1] = -1;
    clients[0].numValidMoves = 0;
    const Vec3<float> light1 = lpos1;
    lpos1 = Vec3<float>(1.2f, 0.8f, 0.3f);
    writeFrame(dir + "/shadow.png");
    lpos1 = light1;
    setPosition("middlegame");
    writeFrame(dir + "/middlegame.png");
    initBoard(board);
    setEffects(false);
    writeFrame(dir + "/fixed.png");
    drawLabels = 1;
    writeFrame(dir + "/labels.png");
    drawLabels = 0;
}

void leaveLoop(int) { glutLeaveMainLoop(); }

// A local game with the game's timer: the frames shown over `seconds`, once
// both players are seated.
void playGame(double seconds, int port) {
    glutShowWindow();
    PlayModeChoice choice;
    choice.mode = PlayMode::Local;
    choice.port = port;
    localGame = 1;
    setupPlayMode(choice);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutTimerFunc(10, redisplay_func, 0);
    glutTimerFunc(unsigned(seconds * 1000), leaveLoop, 0);
    swaps = 0;
    swapGaps.clear();
    const Clock::time_point start = Clock::now();
    glutMainLoop();
    const double elapsed = msSince(start) / 1000;
    std::fprintf(report, "game %.1f s: %d frames, %.1f frames per second; gap between frames median_ms %.1f p95_ms %.1f\n",
                elapsed, swaps, swaps / elapsed, percentile(swapGaps, 0.5) * 1000, percentile(swapGaps, 0.95) * 1000);
    stopHostedServer();
}

}  // namespace

extern "C" void glutSwapBuffers() {
    using Swap = void (*)();
    static const Swap glutSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    if (capture) {
        capture->assign(size_t(ww) * size_t(wh) * 3, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, ww, wh, GL_RGB, GL_UNSIGNED_BYTE, capture->data());
    }
    if (glutSwap) glutSwap();
    glFinish();
    const Clock::time_point now = Clock::now();
    if (swaps > 0) swapGaps.push_back(std::chrono::duration<double>(now - lastSwap).count());
    lastSwap = now;
    ++swaps;
}

int main(int argc, char** argv) {
    int frames = 60;
    double gameSeconds = 0;
    int port = 6667;
    std::string shots;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--size") {
            if (std::sscanf(argv[i + 1], "%dx%d", &ww, &wh) != 2) return 2;
        } else if (opt == "--frames") {
            frames = std::atoi(argv[i + 1]);
        } else if (opt == "--shots") {
            shots = argv[i + 1];
        } else if (opt == "--game") {
            gameSeconds = std::atof(argv[i + 1]);
        } else if (opt == "--port") {
            port = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    // The figures go where standard output went; the game's diagnostics go nowhere.
    report = fdopen(dup(1), "w");
    if (!report || !std::freopen("/dev/null", "w", stdout)) return 1;
    setvbuf(report, nullptr, _IOLBF, 0);

    // The game's start-up, then its first frame.
    int glutArgc = 1;
    startLoading();
    openWindow(&glutArgc, argv);
    if (gameSeconds <= 0) glutHideWindow();
    initBoard(board);
    loadResources();
    buildPanels(userName);
    resize(ww, wh);
    display();
    const double firstFrame = secondsSinceProcessStart();

    std::fprintf(report, "first_frame_ms %.0f (%dx%d, from process start)\n", firstFrame * 1000, ww, wh);
    if (gameSeconds > 0) {
        playGame(gameSeconds, port);
        return 0;
    }
    for (const Case& c : {Case{"initial", true}, Case{"initial", false}, Case{"middlegame", true},
                          Case{"middlegame", false}, Case{"initial", true, true}, Case{"middlegame", true, true}})
        timeCase(c, frames);
    if (!shots.empty()) writeShots(shots);
    return 0;
}
