#include <GL/glew.h>
#include <GL/freeglut.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "window/callbacks.h"
#include "game/computer_player.h"
#include "game/data_check.h"
#include "game/game_actions.h"
#include "game/game_data_dir.h"
#include "game/game_record.h"
#include "game/handlers.h"
#include "game/log_file.h"
#include "window/options_actions.h"
#include "game/playmode.h"
#include "game/replay.h"
#include "game/session.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "game/settings.h"
#include "app/startup.h"
#include "window/window.h"
#include "chess/rules.h"
#include "record/pgn.h"
#include "sound/game_sounds.h"
#include "widgets/game_panels.h"

namespace {

constexpr unsigned FIRST_TICK_MS = 10;

// The Site of the game records: where the server runs.
std::string recordSite(const PlayModeChoice& choice) {
    if (choice.mode == PlayMode::Local) return "local";
    if (choice.mode == PlayMode::Connect) return choice.host;
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "?";
    return host;
}

// The outside engine of --engine or the settings, with its options: the
// settings' options go with the settings' engine, and --engine-option adds
// to either.
void startEngine(const CommandLine& line, const PlayModeChoice& choice) {
    uci::EngineSetup setup;
    setup.command = line.engine.empty() ? engineCommand : line.engine;
    if (setup.command.empty() || choice.mode == PlayMode::Watch || choice.mode == PlayMode::None) return;
    std::string error;
    if (line.engine.empty() && !uci::parseEngineOptions(engineOptionList, setup.options, error))
        std::printf("settings: %s; the engine's options from the settings are left out\n", error.c_str());
    setup.options.insert(setup.options.end(), line.engineOptions.begin(), line.engineOptions.end());
    // The rules of a game this window hosts are known now; a joined game's come with it.
    const bool hosts = choice.mode == PlayMode::Local || choice.mode == PlayMode::Serve;
    startComputerEngine(setup, hosts ? &hostedRules : nullptr);
}

// A game of the command line's play mode, with the whole-game handlers and its records.
void setupGame(CommandLine& line) {
    // Over the settings file's, before the hosted server starts.
    if (line.rulesGiven) hostedRules = line.rules;
    if (line.timeGiven) hostedTime = line.time;
    const PlayModeChoice choice = choosePlayMode(int(line.args.size()), line.args.data());
    setupPlayMode(choice);
    attachGameHandlers(localGame);
    setRecordSite(recordSite(choice));
    computerBoth = line.computerBoth ? 1 : 0;
    if (line.levelGiven) computerLevel = line.level;  // over the settings file's
    startEngine(line, choice);
}

}  // namespace

int main(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        printUsage(argv[0]);
        return 0;
    }
    if (wantsVersion(argc, argv)) {
        printVersion();
        return 0;
    }
    // Diagnostics are read line by line by people and by tests.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // A peer that goes away must not end the game with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    // The options and a game to replay are checked before any window opens.
    CommandLine line = readCommandLine(argc, argv);
    if (line.unknownOption) {
        std::fprintf(stderr, "%s\n", line.error.c_str());
        printUsage(argv[0], stderr);
        return 2;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "%s (see %s --help)\n", line.error.c_str(), argv[0]);
        return 2;
    }
    if (line.logToFile) startLogFile();
    setDataDirOption(line.dataDir);
    GameRecord replayed;
    std::string error;
    if (!line.replayFile.empty() && !readPgnFile(line.replayFile, replayed, error, line.gameNumber)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    startLoading();
    const std::string missing = pieceSetProblem();
    if (!missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    openWindow(&argc, argv);
    line = readCommandLine(argc, argv);  // without the options GLUT took (such as -display)
    initBoard(board);
    glutTimerFunc(FIRST_TICK_MS, redisplay_func, 0);
    const std::string fontMissing = loadResources();

    startSound(volumePercent);
    std::atexit(exit_handler);
    const bool replay = !line.replayFile.empty();
    localGame = !replay && line.args.size() < 2 ? 1 : 0;
    if (replay)
        startReplay(replayed);
    else
        setupGame(line);
    buildPanels(userName);
    connectGameButtons();
    connectOptionsPanel();
    drawMoves = replay ? 1 : 0;
    if (!fontMissing.empty()) postMessage(fontMissing.c_str(), PROBLEM_SECONDS);

    glutMainLoop();
    return 0;
}
