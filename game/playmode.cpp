/*
 * Turns the command line into settings in two passes: readCommandLine takes the options out,
 * checks them against each other and leaves the plain words in args, and choosePlayMode reads such
 * words as mode, host and port. Both go through modeOf, so a word means the same mode in each.
 * wantsHelp and wantsVersion look at the raw first word and have to be asked before
 * readCommandLine, which knows neither option. The rest prints the usage text, with its level
 * table built from the levels themselves.
 */
#include "game/playmode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game_data_dir.h"
#include "game/external_engine.h"
#include "chess3d_version.h"
#include "net/port.h"

namespace {

// The mode a first word selects: by containment, "serve" before "connect".
PlayMode modeOf(const char* word) {
    // Containment makes "server" host and "disconnect" join; a word holding both, such as
    // "serve-connect", hosts.
    if (std::strstr(word, "serve")) return PlayMode::Serve;
    if (std::strstr(word, "connect")) return PlayMode::Connect;
    // Spelled out: "watch" inside another word still plays nothing.
    if (std::strcmp(word, "watch") == 0) return PlayMode::Watch;
    // A choice of its own, distinct from Local, which stands for no word at all.
    return PlayMode::None;
}

// Finds a bad port early, so that it becomes a CommandLine error. The number itself is dropped, as
// choosePlayMode parses it again. args[1] has to exist.
bool portRefusedIn(const std::vector<char*>& args) {
    const PlayMode mode = modeOf(args[1]);
    int port = 0;
    // Four words are program, mode, host and port, so args[3] is the port. With fewer there is
    // none to check; with more, choosePlayMode leaves connect false.
    return (mode == PlayMode::Connect || mode == PlayMode::Watch) && args.size() == 4 && !parsePort(args[3], port);
}

}  // namespace

// Expects words without options. An early return hands back what was filled in so far, so look at
// connect as well as mode: Connect with connect false means the words after it could not be used.
PlayModeChoice choosePlayMode(int argc, char** argv) {
    PlayModeChoice choice;
    if (argc < 2) return choice;
    choice.mode = modeOf(argv[1]);
    // These modes take no host or port: words after them are ignored.
    if (choice.mode == PlayMode::Serve || choice.mode == PlayMode::None) return choice;
    const int extra = argc - 2;  // words after the mode
    // For "connect a b c" extra is 3, and host and port keep their defaults.
    if (extra > 2) return choice;
    if (extra >= 1) choice.host = argv[2];
    // The host is stored by now even if the port fails; only connect, set last, tells that both
    // were accepted.
    if (extra == 2 && !parsePort(argv[3], choice.port)) {
        std::printf("invalid port: %s\n", argv[3]);
        return choice;
    }
    choice.connect = true;
    return choice;
}

// Has to see the original argv: readCommandLine rejects --help as an unknown option, while -h,
// with its single dash, passes there as a plain word.
bool wantsHelp(int argc, char** argv) {
    return argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
}

bool wantsVersion(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], "--version") == 0; }

void printVersion() { std::printf("chess %s\n", CHESS_VERSION); }

// Reads left to right and stops at the first error, so args and the settings may be incomplete
// when error is set: check it first. A repeated option overwrites its earlier value (--level 3
// --level 5 gives 5), while --engine-option adds to a list. args keeps pointers into argv, which
// has to outlive the result.
CommandLine readCommandLine(int argc, char** argv) {
    CommandLine line;
    // The word after option i, or null with line.error set when there is none.
    auto valueOf = [&](int& i, const std::string& missing) -> const char* {
        if (i + 1 == argc) {
            line.error = missing;
            return nullptr;
        }
        // i is a reference and moves onto the value, so the loop goes on behind it. The value is
        // taken as it stands, even when it begins with "--".
        return argv[++i];
    };
    // Starts at 0 so that the program's name lands in args[0]; i > 0 in the tests keeps that name
    // from being read as an option.
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--computer-both") == 0) {
            line.computerBoth = true;
        } else if (i > 0 && std::strcmp(argv[i], "--replay") == 0) {
            const char* file = valueOf(i, "--replay needs the PGN file to show");
            if (!file) return line;
            line.replayFile = file;
        } else if (i > 0 && std::strcmp(argv[i], "--game") == 0) {
            const char* number = valueOf(i, "--game needs the number of the game in the file (1 for the first)");
            if (!number) return line;
            char* end = nullptr;
            const long n = std::strtol(number, &end, 10);
            // strtol alone accepts leading spaces, a sign and trailing text. The first-character
            // test refuses "+3" and an empty word, *end refuses "3x". A number too big for long
            // comes back as LONG_MAX and fails the upper bound, which also lets the value fit an
            // int.
            if (*number < '0' || *number > '9' || *end != '\0' || n < 1 || n > MAX_GAME_NUMBER) {
                line.error = std::string("--game needs a number from 1 to ") + std::to_string(MAX_GAME_NUMBER) +
                             ", not '" + number + "'";
                return line;
            }
            line.gameNumber = int(n);
            // gameNumber is 1 by default too, so only this flag shows that "--game 1" was typed
            // without --replay.
            line.gameGiven = true;
        } else if (i > 0 && std::strcmp(argv[i], "--level") == 0) {
            const char* name = valueOf(i, "--level needs a level: " + levelNames());
            // Without a name valueOf has set the error and || skips the parser, which otherwise
            // gets the same string for its reason. levelGiven is set only past both. --rules and
            // --time work alike.
            if (!name || !parseLevel(name, line.level, line.error)) return line;
            line.levelGiven = true;
        } else if (i > 0 && std::strcmp(argv[i], "--rules") == 0) {
            const char* name = valueOf(i, "--rules needs the rules of the hosted game: standard or classic");
            if (!name || !parseRuleSet(name, line.rules, line.error)) return line;
            line.rulesGiven = true;
        } else if (i > 0 && std::strcmp(argv[i], "--time") == 0) {
            const char* control = valueOf(i, "--time needs a time control: M+S (such as 5+3) or none");
            if (!control || !parseTimeControl(control, line.time, line.error)) return line;
            line.timeGiven = true;
        } else if (i > 0 && std::strcmp(argv[i], "--engine") == 0) {
            const char* command = valueOf(i, "--engine needs the command line of a UCI engine");
            if (!command) return line;
            line.engine = command;
        } else if (i > 0 && std::strcmp(argv[i], "--engine-option") == 0) {
            const char* text = valueOf(i, "--engine-option needs NAME=VALUE (such as UCI_Elo=1500)");
            uci::EngineOption option;
            if (!text || !uci::parseEngineOption(text, option, line.error)) return line;
            // Parsed into a local first, so only an accepted option joins the list.
            line.engineOptions.push_back(option);
        } else if (i > 0 && std::strcmp(argv[i], "--data-dir") == 0) {
            const char* folder = valueOf(i, "--data-dir needs the folder of the game's files");
            if (!folder) return line;
            line.dataDir = folder;
        } else if (i > 0 && std::strcmp(argv[i], "--log") == 0) {
            line.logToFile = true;
        } else if (i > 0 && std::strncmp(argv[i], "--", 2) == 0) {
            // Has to stay behind the known names, which begin with "--" as well.
            line.error = std::string("unknown option: ") + argv[i];
            line.unknownOption = true;
            return line;
        } else {
            line.args.push_back(argv[i]);
        }
    }
    const bool modeWords = line.args.size() > 1;
    // Tested after the loop because options come in any order. The first match alone sets the
    // message. The port test stands behind modeWords, since portRefusedIn reads args[1].
    if (!line.replayFile.empty() && line.computerBoth)
        line.error = "--replay shows a recorded game: it plays none, with the computer or without";
    else if (line.gameGiven && line.replayFile.empty())
        line.error = "--game chooses the game that --replay shows: it needs --replay";
    else if (!line.replayFile.empty() && modeWords)
        line.error = "--replay shows a recorded game: it takes no play mode";
    else if (line.computerBoth && modeWords)
        line.error = "--computer-both plays a local game: it takes no play mode";
    else if (!line.replayFile.empty() && !line.engine.empty())
        line.error = "--replay shows a recorded game: it plays no engine";
    else if (modeWords && portRefusedIn(line.args))
        line.error = std::string("invalid port: ") + line.args[3] + " (a port is a number from 1 to 65535)";
    return line;
}

namespace {

// The numbered levels with their ratings, three to a line.
std::string ratedLevels() {
    std::string text;
    // The place of the next label, 0 to 2. Eight labels make lines of 3, 3 and 2.
    int column = 0;
    for (const LevelSettings& l : levels) {
        if (l.classic) continue;
        std::string label = levelLabel(l);
        // Pads to 22 characters to line the columns up; max keeps resize from cutting a longer
        // label. The third column ends its line and needs no padding.
        if (column < 2) label.resize(std::max<size_t>(label.size(), 22), ' ');
        text += (column == 0 ? "  " : "") + label + (column == 2 ? "\n" : "");
        column = (column + 1) % 3;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // A full last line has its newline already; a short one, its padding stripped, gets it here.
    return column == 0 ? text : text + "\n";
}

}  // namespace

void printUsage(const char* program, FILE* out) {
    // The arguments follow the placeholders in order: program for each usage line, the port after
    // it for serve and connect, then the level table. A new %s or %d needs its argument at the
    // matching place, and a literal percent sign has to be doubled. The string from ratedLevels
    // lives until the call ends, so its c_str stays valid.
    std::fprintf(out,
        "usage: %s                      play a local game (both sides in this window)\n"
        "       %s --computer-both      a local game that the computer plays for both sides\n"
        "       %s serve                host a game on port %d and play it\n"
        "       %s connect [HOST [PORT]] join a game (default 127.0.0.1 %d; HOST may be a name)\n"
        "       %s watch [HOST [PORT]]  follow the latest game of a public chess-server\n"
        "       %s --replay FILE.pgn [--game N]\n"
        "                               show a recorded game (game N of the file, default the\n"
        "                               first); Left and Right step through it\n"
        "       %s anything-else        open the window without a game\n"
        "--level L before or after the words above sets the computer player's level:\n"
        "classic (the default, a six-ply search of material) or 1 (weakest) to 8 (strongest),\n"
        "or a rating for the nearest level (--level 1600); rated on Stockfish's UCI_Elo scale:\n"
        "%s"
        "\n"
        "every game is recorded as it is played, in PGN, in\n"
        "  $XDG_DATA_HOME/chess3d/games/ (by default ~/.local/share/chess3d/games/)\n"
        "\n"
        "settings: $XDG_CONFIG_HOME/chess3d/settings (by default ~/.config/chess3d/settings),\n"
        "made from the default in the data folder on the first start; the options panel\n"
        "saves the name, shadows, per-pixel lighting, coordinates, theme and level there. One key and one word per\n"
        "line; relative folders are taken from the data folder:\n"
        "  modelDir DIR/   piece models, textures and the transformations file\n"
        "  fontFile FILE   TrueType font of the text\n"
        "  name NAME       your player name\n"
        "  fpDir DIR       GPU program files phong.vp and phong.fp\n"
        "  drawRules on|off  automatic draws in the games this window hosts (on)\n"
        "  level L         the computer player's level: classic (the default), 1 to 8 or a rating\n"
        "  rules R         the rules of the games this window hosts: classic or standard\n"
        "  time M+S        the time control of the games this window hosts (none)\n"
        "  engine CMD ARGS an outside UCI engine for the computer player (the rest of the line)\n"
        "  engineOptions NAME=VALUE; NAME=VALUE  its options (the rest of the line)\n"
        "  shadows on|off    draw the shadows (on)\n"
        "  perPixelLighting on|off  light the pieces per pixel where the driver can (on)\n"
        "  volume N        the sounds' volume, 0 (silent) to 100 (100)\n"
        "  coordinates on|off  the files and ranks along the board's edges (on)\n"
        "  theme NAME      board and piece colours: classic, walnut, ocean or coral (classic)\n"
        "\n"
        "keys: t type a chat line (Enter sends)  a computer move  A computer player on/off\n"
        "      Tab type a move (e4, Nf3, O-O, e8=Q or e2e4; Enter plays it, Escape closes)\n"
        "      (local game: a and A act for the side on turn)\n"
        "      L next computer level (after 8: classic)\n"
        "      S shadows  s per-pixel lighting  l labels  ` or ~ options panel\n"
        "      c print check state  g print game-over state\n"
        "      R resign (R again or y confirms, any other key cancels)\n"
        "      D offer a draw, or accept the one offered (local game: once for each side)\n"
        "      N after the game: ask for a rematch, or accept it (local game: a new game);\n"
        "        a new opponent when no rematch can come; try again when not connected\n"
        "      m move list  Page Up/Page Down scroll it\n"
        "      u take the last move back (local game; switches the computer player off)\n"
        "      B computer plays both sides on/off (local game)\n"
        "      q r b n while a promotion asks for its piece: queen, rook, bishop, knight\n"
        "        (or click one of the four shown)\n"
        "      M sound on/off (mute)  v turn the view to the other side  z reset the camera\n"
        "      Escape or q: during a game asks to leave (y leaves), otherwise quits\n"
        "      Left/Right, Home/End step through a replay; Space plays it a move a second\n"
        "        and pauses\n"
        "the options panel: check boxes for labels, coordinates, shadows and per-pixel lighting, the\n"
        "Theme button (the next colour theme), the Volume row (- and +), - and + for\n"
        "the computer player's level; a click\n"
        "on the name line edits the name (Enter keeps it, Escape cancels); serve hosts a\n"
        "game on port 6666, connect asks for HOST [PORT] on the name line; buttons for\n"
        "resign, draw, rematch and take back; the result banner has one for the rematch\n"
        "mouse: left click selects a piece and then its destination, or drag a piece\n"
        "       and drop it on its destination; the wheel zooms\n"
        "       Ctrl+left drag turns, Ctrl+middle drag zooms, Shift+middle drag pans,\n"
        "       Ctrl+right drag moves the light\n",
        program, program, program, DEFAULT_SERVER_PORT, program, DEFAULT_SERVER_PORT, program, program, program,
        ratedLevels().c_str());
    std::fprintf(out,
        "\n"
        "options, before or after the mode:\n"
        "  --level L       the computer player's level (see above)\n"
        "  --rules R       the rules of the game this window hosts: classic (the default;\n"
        "                  no castling, en passant or promotion) or standard (full chess)\n"
        "  --time M+S      a game clock for the game this window hosts: M minutes each (0.5\n"
        "                  is fine), S seconds added after each move; none (the default)\n"
        "                  keeps the 60-second turn clock, which nobody loses on\n"
        "  --engine CMD    a UCI engine plays for the computer player in place of the levels,\n"
        "                  such as /usr/games/stockfish (CMD is split at spaces and run\n"
        "                  directly, never through a shell); its name shows in the level row.\n"
        "                  It gets the game clock when there is one, else the level's time\n"
        "                  per move (1 s for levels without one). Classic rules need an\n"
        "                  engine that offers UCI_Variant classic, as chess-engine does\n"
        "  --engine-option NAME=VALUE  set an option of the engine (repeatable), such as\n"
        "                  UCI_LimitStrength=true, UCI_Elo=1500 or \"Skill Level=3\"\n"
        "  --data-dir DIR  read the piece set, board image, GPU programs and default settings\n"
        "                  from DIR (also $%s); by default the folder of the program when it\n"
        "                  holds them (the build tree), else ../share/chess3d next to it\n"
        "  --log           write the diagnostics to $XDG_STATE_HOME/chess3d/chess.log\n"
        "                  (by default ~/.local/state/chess3d/chess.log; the one before is\n"
        "                  kept as chess.log.old) instead of the terminal\n"
        "  --help, -h      this text (first word only)\n"
        "  --version       the version (first word only)\n",
        DATA_DIR_VARIABLE);
}
