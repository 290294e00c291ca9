/*
 * Reads the play mode, host and port from the command line, and prints the usage text.
 * choosePlayMode starts from the defaults of PlayModeChoice and returns as soon as the words
 * settle the choice, so fields not reached keep those defaults.
 */
#include "app/playmode.h"

#include <cstdio>
#include <cstring>

#include "net/port.h"

PlayModeChoice choosePlayMode(int argc, char** argv) {
    PlayModeChoice choice;
    if (argc < 2) return choice;
    // The word may sit anywhere in the argument, so "observer" hosts a game too.
    if (std::strstr(argv[1], "serve")) {
        choice.mode = PlayMode::Serve;
        return choice;
    }
    if (!std::strstr(argv[1], "connect")) {
        choice.mode = PlayMode::None;
        return choice;
    }
    choice.mode = PlayMode::Connect;
    const int extra = argc - 2;  // words after the mode
    // More than a host and a port leaves `connect` false: the mode is Connect, but no connection
    // is asked for.
    if (extra > 2) return choice;
    if (extra >= 1) choice.host = argv[2];
    // A bad port also returns with `connect` false, though the host has already been stored.
    if (extra == 2 && !parsePort(argv[3], choice.port)) {
        std::printf("invalid port: %s\n", argv[3]);
        return choice;
    }
    choice.connect = true;
    return choice;
}

bool wantsHelp(int argc, char** argv) {
    // Unlike the modes, these words must match exactly and come first. choosePlayMode does not
    // know them and would take "--help" as PlayMode::None.
    return argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
}

void printUsage(const char* program) {
    // The adjacent literals form one format string, so the arguments at the end must follow its
    // placeholders in order, with a port after the second and third program names.
    std::printf(
        "usage: %s                      play a local game (both sides in this window)\n"
        "       %s serve                host a game on port %d and play it\n"
        "       %s connect [HOST [PORT]] join a game (default 127.0.0.1 %d)\n"
        "       %s anything-else        open the window without a game\n"
        "\n"
        "settings file (in the working directory), one key and one word per line:\n"
        "  modelDir DIR/   piece models, textures and the transformations file\n"
        "  fontFile FILE   TrueType font of the text\n"
        "  name NAME       your player name\n"
        "  fpDir DIR       GPU program files phong.vp and phong.fp\n"
        "\n"
        "keys: t type a chat line (Enter sends)  a computer move  A computer player on/off\n"
        "      S shadows  s per-pixel lighting  l labels  ` or ~ options panel\n"
        "      c print check state  g print game-over state\n"
        "mouse: left click selects a piece and then its destination\n"
        "       Ctrl+left drag turns, Ctrl+middle drag zooms, Shift+middle drag pans,\n"
        "       Ctrl+right drag moves the light\n",
        program, program, DEFAULT_SERVER_PORT, program, DEFAULT_SERVER_PORT, program);
}
