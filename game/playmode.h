#pragma once
// The play mode chosen from the command line. The first argument selects the
// mode by containment: "serve" first, then "connect"; the word "watch" follows
// a public server's game; anything else plays nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "chess/levels.h"
#include "chess/rule_set.h"
#include "clock/time_control.h"
#include "uci/engine_setup.h"
#include "net/protocol.h"

enum class PlayMode { Local, Serve, Connect, Watch, None };

struct PlayModeChoice {
    PlayMode mode = PlayMode::Local;
    bool connect = false;          // connect and watch modes: whether to connect at all
    std::string host = "127.0.0.1";
    int port = DEFAULT_SERVER_PORT;
};

PlayModeChoice choosePlayMode(int argc, char** argv);

// True when argv[1] asks for the usage text.
bool wantsHelp(int argc, char** argv);
void printUsage(const char* program, FILE* out = stdout);

// True when argv[1] is --version; the first line printed is "chess <version>".
bool wantsVersion(int argc, char** argv);
void printVersion();

// Far more games than any file a player opens holds; keeps the number an int.
constexpr int MAX_GAME_NUMBER = 10000000;

// The options, which may stand anywhere on the command line: --replay FILE
// shows a recorded game (--game N the file's Nth game), --computer-both has
// the computer play both sides of a local game, --level N (or classic) sets the computer player's level,
// --engine CMD has the UCI engine CMD play for the computer player, with
// --engine-option NAME=VALUE (repeatable) set in it,
// --data-dir DIR reads the game's files from DIR, --log writes the
// diagnostics to the log file. They are taken out; the other words are left for
// choosePlayMode, so that an unknown word still plays no game. A word that
// starts with "--" and is none of these is an unknown option (unknownOption),
// and a connect or watch port that is not a port is refused, both before
// any window opens.
struct CommandLine {
    std::vector<char*> args;  // the command line without the options, the program first
    std::string replayFile;   // empty without --replay
    int gameNumber = 1;       // --game N: the game of the file to replay
    bool gameGiven = false;   // --game was given, which needs --replay
    bool computerBoth = false;
    bool levelGiven = false;
    LevelSettings level = DEFAULT_LEVEL;  // --level, when levelGiven
    bool rulesGiven = false;
    RuleSet rules = DEFAULT_RULES;        // --rules, when rulesGiven
    bool timeGiven = false;
    TimeControl time;                     // --time, when timeGiven
    std::string engine;                   // --engine CMD: an outside engine; empty without
    std::vector<uci::EngineOption> engineOptions;  // each --engine-option NAME=VALUE, in order
    std::string dataDir;      // empty without --data-dir
    bool logToFile = false;
    std::string error;        // why the options cannot be followed; empty when they can
    bool unknownOption = false;  // the error is an unknown option: the usage follows it
};

CommandLine readCommandLine(int argc, char** argv);
