#pragma once
// The play mode chosen from the command line. The first argument selects the
// mode by containment: "serve" first, then "connect"; anything else plays nothing.
#include <string>

#include "net/protocol.h"

enum class PlayMode { Local, Serve, Connect, None };

struct PlayModeChoice {
    PlayMode mode = PlayMode::Local;
    bool connect = false;          // connect mode only: whether to connect at all
    std::string host = "127.0.0.1";
    int port = DEFAULT_SERVER_PORT;
};

PlayModeChoice choosePlayMode(int argc, char** argv);

// True when argv[1] asks for the usage text.
bool wantsHelp(int argc, char** argv);
void printUsage(const char* program);
