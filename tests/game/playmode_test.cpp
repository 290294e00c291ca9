/*
 * Turns lists of command-line words into an argv and checks what the game makes of them.
 * choosePlayMode picks the mode, host and port from the plain words, while readCommandLine takes
 * the options out, leaves the remaining words in args and reports a refusal as text in error. The
 * table-driven tests put the program name in front of a row's words, so the word a user types
 * first is argv[1]. Error texts are mostly compared whole, so a change of wording has to be made
 * here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/playmode.h"

namespace {

// A row gives the words after the program name and the expected choice. The host and port count
// only in rows where connect is true.
struct Case {
    std::vector<std::string> args;
    PlayMode mode;
    bool connect;
    const char* host;
    int port;
};

TEST(PlayMode, ChosenByContainmentOfTheFirstArgument) {
    // The mode word is matched loosely for serve and connect: observe contains serve, and
    // serveconnect contains both, where serve wins. A mode can be chosen and connect still be
    // false, which is how bad arguments show: port 72536 is refused rather than wrapped to 16
    // bits, where it would become 7000, and a third word after connect is one too many.
    const Case cases[] = {
        {{}, PlayMode::Local, false, "127.0.0.1", 6666},
        {{"serve"}, PlayMode::Serve, false, "127.0.0.1", 6666},
        {{"observe"}, PlayMode::Serve, false, "127.0.0.1", 6666},
        {{"serveconnect"}, PlayMode::Serve, false, "127.0.0.1", 6666},
        {{"connect"}, PlayMode::Connect, true, "127.0.0.1", 6666},
        {{"reconnect"}, PlayMode::Connect, true, "127.0.0.1", 6666},
        {{"connect", "10.0.0.5"}, PlayMode::Connect, true, "10.0.0.5", 6666},
        {{"connect", "10.0.0.5", "7000"}, PlayMode::Connect, true, "10.0.0.5", 7000},
        {{"connect", "10.0.0.5", "72536"}, PlayMode::Connect, false, "10.0.0.5", 6666},  // beyond 65535: refused
        {{"connect", "a", "b", "c"}, PlayMode::Connect, false, "127.0.0.1", 6666},
        {{"connect", "10.0.0.5", "70x0"}, PlayMode::Connect, false, "10.0.0.5", 6666},
        {{"view"}, PlayMode::None, false, "127.0.0.1", 6666},
        {{"watch"}, PlayMode::Watch, true, "127.0.0.1", 6666},
        {{"watch", "10.0.0.5", "7000"}, PlayMode::Watch, true, "10.0.0.5", 7000},
        {{"watch", "10.0.0.5", "0"}, PlayMode::Watch, false, "10.0.0.5", 6666},
        {{"watchful"}, PlayMode::None, false, "127.0.0.1", 6666},  // the word itself, not containment
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"chess"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings in words, so words must be complete before this loop
        // and stay unchanged until the call is over.
        for (std::string& w : words) argv.push_back(&w[0]);
        std::string label;
        for (const std::string& w : words) label += w + " ";
        // What choosePlayMode prints is caught and dropped, since this test judges just the
        // returned choice.
        testing::internal::CaptureStdout();
        const PlayModeChoice choice = choosePlayMode(int(argv.size()), argv.data());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(choice.mode, c.mode) << label;
        EXPECT_EQ(choice.connect, c.connect) << label;
        if (c.connect) {
            EXPECT_EQ(choice.host, c.host) << label;
            EXPECT_EQ(choice.port, c.port) << label;
        }
    }
}

TEST(PlayMode, HelpOnlyAsTheFirstArgument) {
    char prog[] = "chess", h[] = "-h", help[] = "--help", serve[] = "serve";
    char* a1[] = {prog, h};
    char* a2[] = {prog, help};
    char* a3[] = {prog, serve, h};
    EXPECT_TRUE(wantsHelp(2, a1));
    EXPECT_TRUE(wantsHelp(2, a2));
    EXPECT_FALSE(wantsHelp(3, a3));
    // The array still holds -h, but a count of 1 says that there is no first argument, so the
    // answer has to follow the count.
    EXPECT_FALSE(wantsHelp(1, a1));
}

// Accepted names are classic and 1 to 8, and the option may stand before or after the mode word.
// An option in the place of the name, as in --level --computer-both, is not taken for a level, and
// neither is the end of the line.
TEST(PlayMode, LevelOptionNamesAKnownLevel) {
    struct Case {
        std::vector<std::string> words;  // after the program name
        const char* level;               // null: refused
        size_t rest;                     // words left for the play mode
    } cases[] = {
        {{}, "classic", 0},
        {{"--level", "1"}, "1", 0},
        {{"serve", "--level", "8"}, "8", 1},
        {{"--level", "classic", "connect", "h"}, "classic", 2},
        {{"--level", "9"}, nullptr, 0},
        {{"--level", "0"}, nullptr, 0},
        {{"--level", "--computer-both"}, nullptr, 0},
        {{"--level"}, nullptr, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"chess"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        const std::string label = c.words.empty() ? "" : c.words.back();
        const CommandLine line = readCommandLine(int(argv.size()), argv.data());
        // A refusal has to list the names that would work. The other fields are not looked at in
        // that case.
        if (!c.level) {
            EXPECT_NE(line.error.find("classic, 1, 2, 3, 4, 5, 6, 7, 8"), std::string::npos) << label << line.error;
            continue;
        }
        EXPECT_EQ(line.error, "") << label;
        // The rows accepted with words all contain --level, so having words and having given a
        // level are the same here. Without words the level is classic, yet levelGiven stays false,
        // which tells the default from a choice.
        EXPECT_EQ(line.levelGiven, !c.words.empty()) << label;
        EXPECT_STREQ(line.level.name, c.level) << label;
        // One is added for the program name, which stays in args. For --level classic connect h
        // the option and its value are gone, leaving chess, connect and h: 2 + 1 = 3.
        EXPECT_EQ(line.args.size(), c.rest + 1) << label;
    }
}

// Refused before any window opens: an option nobody knows, and a connect or
// watch port that is not a port; an unknown plain word still opens the window.
TEST(CommandLine, UnknownOptionsAndBadPortsAreRefused) {
    // The error text and unknownOption are separate results: a bad port fills error but leaves the
    // flag false. Two dashes make an unknown word an error, while -display with one dash passes.
    struct Case {
        std::vector<std::string> words;  // after the program name
        const char* error;               // "" when accepted
        bool unknownOption;
    } cases[] = {
        {{"--computer-bot"}, "unknown option: --computer-bot", true},
        {{"serve", "--levle", "3"}, "unknown option: --levle", true},
        {{"connect", "h", "70000"}, "invalid port: 70000 (a port is a number from 1 to 65535)", false},
        {{"watch", "h", "0"}, "invalid port: 0 (a port is a number from 1 to 65535)", false},
        {{"connect", "server.example.org", "7000"}, "", false},
        {{"nonsense"}, "", false},
        {{"-display", ":1"}, "", false},  // the window system's own options
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"chess"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        const CommandLine line = readCommandLine(int(argv.size()), argv.data());
        // The label is the first word after the program name, so a row here needs at least one
        // word.
        EXPECT_EQ(line.error, c.error) << words[1];
        EXPECT_EQ(line.unknownOption, c.unknownOption) << words[1];
    }
}

TEST(CommandLine, DataDirAndLogOptions) {
    char prog[] = "chess", dataDir[] = "--data-dir", dir[] = "/opt/chess", log[] = "--log", serve[] = "serve";
    // Options stand on both sides of the mode word. Of the five words, --log, --data-dir and its
    // folder are taken out, which leaves the program name and serve.
    char* withMode[] = {prog, log, serve, dataDir, dir};
    const CommandLine line = readCommandLine(5, withMode);
    EXPECT_EQ(line.dataDir, "/opt/chess");
    EXPECT_TRUE(line.logToFile);
    ASSERT_EQ(line.args.size(), 2u);
    EXPECT_STREQ(line.args[1], "serve");
    EXPECT_TRUE(line.error.empty()) << line.error;

    char* noFolder[] = {prog, dataDir};
    EXPECT_EQ(readCommandLine(2, noFolder).error, "--data-dir needs the folder of the game's files");
}

// A number that cannot be read, or is out of range, leaves gameNumber at its default of 1. The
// number must be digits alone, so +3 and 2x are refused, and 99999999999 is refused as too large
// instead of overflowing. In the last row the number itself is good and is kept as 2; the error
// comes from the absent --replay.
TEST(CommandLine, GameOptionChoosesTheGameToReplay) {
    struct Case {
        std::vector<std::string> words;  // after the program name
        int number;
        const char* error;
    } cases[] = {
        {{"--replay", "games.pgn"}, 1, ""},
        {{"--game", "12", "--replay", "games.pgn"}, 12, ""},
        {{"--replay", "games.pgn", "--game", "0"}, 1, "--game needs a number from 1 to 10000000, not '0'"},
        {{"--replay", "games.pgn", "--game", "+3"}, 1, "--game needs a number from 1 to 10000000, not '+3'"},
        {{"--replay", "games.pgn", "--game", "2x"}, 1, "--game needs a number from 1 to 10000000, not '2x'"},
        {{"--replay", "games.pgn", "--game", "99999999999"}, 1,
         "--game needs a number from 1 to 10000000, not '99999999999'"},
        {{"--replay", "games.pgn", "--game"}, 1, "--game needs the number of the game in the file (1 for the first)"},
        {{"--game", "2"}, 2, "--game chooses the game that --replay shows: it needs --replay"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"chess"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        const CommandLine line = readCommandLine(int(argv.size()), argv.data());
        EXPECT_EQ(line.error, c.error) << c.words.back();
        EXPECT_EQ(line.gameNumber, c.number) << c.words.back();
    }
}

}  // namespace
