#include <GL/glew.h>
#include <GL/freeglut.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/callbacks.h"
#include "app/playmode.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/window.h"
#include "chess/rules.h"
#include "widgets/game_panels.h"

namespace {

constexpr unsigned FIRST_TICK_MS = 10;

}  // namespace

int main(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        printUsage(argv[0]);
        return 0;
    }
    // Diagnostics are read line by line by people and by tests.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // A peer that goes away must not end the game with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    startLoading();
    openWindow(&argc, argv);
    initBoard(board);
    glutTimerFunc(FIRST_TICK_MS, redisplay_func, 0);
    loadResources();

    std::atexit(exit_handler);
    localGame = argc < 2 ? 1 : 0;
    setupPlayMode(choosePlayMode(argc, argv));
    buildPanels(userName);

    glutMainLoop();
    return 0;
}
