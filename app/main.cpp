#include <GL/glew.h>
#include <GL/freeglut.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/callbacks.h"
#include "app/game_actions.h"
#include "app/game_record.h"
#include "app/gl_resources.h"
#include "app/handlers.h"
#include "app/session.h"
#include "app/view_state.h"
#include "app/pieceset.h"
#include "app/playmode.h"
#include "app/replay.h"
#include "app/settings.h"
#include "app/startup.h"
#include "chess/rules.h"
#include "font/ffont.h"
#include "gl/glhelpers.h"
#include "record/pgn.h"
#include "render/lighting.h"
#include "widgets/game_panels.h"

namespace {

constexpr unsigned FIRST_TICK_MS = 10;
constexpr unsigned FONT_SIZE = 24;
constexpr float TEXT_LINE_PIXELS = 10;  // in the head-up frame, 2 units span the window height

void openWindow() {
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(ww, wh);
    glutCreateWindow("chess");
    glutDisplayFunc(display);
    glutMotionFunc(motion);
    glutMouseFunc(mouse);
    glutKeyboardFunc(keys);
    glutSpecialFunc(specialKeys);
    glutReshapeFunc(resize);
    glewExperimental = GL_TRUE;
    const GLenum err = glewInit();
    if (err != GLEW_OK) std::printf("extension loader failed: %s\n", glewGetErrorString(err));
    glEnable(GL_DEPTH_TEST);
}

// Per-pixel lighting when the driver offers ARB fragment programs.
void loadGpuPrograms() {
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    const char* list = extensions ? reinterpret_cast<const char*>(extensions) : "";
    std::printf("%s\n", list);
    if (!std::strstr(list, "GL_ARB_fragment_program")) return;
    std::printf("have fragment program\n");
    char path[PATH_SIZE + 16];
    std::snprintf(path, sizeof path, "%s/phong.fp", fpDir);
    initFP(path, &phongFP, nullptr, 0);
    std::snprintf(path, sizeof path, "%s/phong.vp", fpDir);
    initVP(path, &phongVP, nullptr, 0);
    haveFP = 1;
    drawSpec = 1;
}

// The Site of the game records: where the server runs.
std::string recordSite(const PlayModeChoice& choice) {
    if (choice.mode == PlayMode::Local) return "local";
    if (choice.mode == PlayMode::Connect) return choice.host;
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "?";
    return host;
}

// A game of the command line's play mode, with the whole-game handlers and its records.
void setupGame(CommandLine& line) {
    const PlayModeChoice choice = choosePlayMode(int(line.args.size()), line.args.data());
    setupPlayMode(choice);
    attachGameHandlers(localGame);
    setRecordSite(recordSite(choice));
    computerBoth = line.computerBoth ? 1 : 0;
}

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

    // The options and a game to replay are checked before any window opens.
    CommandLine line = readCommandLine(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "%s (see %s --help)\n", line.error.c_str(), argv[0]);
        return 2;
    }
    GameRecord replayed;
    std::string error;
    if (!line.replayFile.empty() && !readPgnFile(line.replayFile, replayed, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    glutInit(&argc, argv);
    line = readCommandLine(argc, argv);  // without the options GLUT took (such as -display)
    openWindow();
    readSettings();
    font = loadFont(fontFile, FONT_SIZE, 2 * TEXT_LINE_PIXELS / float(wh));
    initBoard(board);
    glutTimerFunc(FIRST_TICK_MS, redisplay_func, 0);
    loadPieceSet();
    setupLighting();
    loadGpuPrograms();

    std::atexit(exit_handler);
    const bool replay = !line.replayFile.empty();
    localGame = !replay && line.args.size() < 2 ? 1 : 0;
    if (replay)
        startReplay(replayed);
    else
        setupGame(line);
    buildPanels(userName);
    connectGameButtons();
    drawMoves = replay ? 1 : 0;

    glutMainLoop();
    return 0;
}
