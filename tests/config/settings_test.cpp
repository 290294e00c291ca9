/*
 * Checks how a settings file is read into a Settings object, what is printed meanwhile, and how
 * the object is saved again. Most tests go through the fixture's read(), which writes a text to a
 * scratch file, parses it over the values already in settings and returns the captured output. The
 * tables compare both the output and the fields, since a refused value has to be reported and must
 * leave a known value behind. The saving tests call writeSettingsFile and then inspect the file or
 * read it back. The reader changes only what the file mentions, so every loop must put its
 * starting values back before each case.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "tests/support/scratch_dir.h"

namespace {

class SettingsFile : public ::testing::Test {
protected:
    static constexpr int USER_NAME_SIZE = Settings::NAME_SIZE;
    static constexpr int PATH_SIZE = Settings::PATH_SIZE;

    std::string path = scratchDir() + "settings_test_file";
    // Starts with the defaults of Settings itself. SetUp replaces four strings, and the tests that
    // check a default for draws, level or volume rely on it leaving the rest alone.
    Settings settings{};
    // The values under the names of the game globals they end up in.
    char (&userName)[USER_NAME_SIZE] = settings.userName;
    // References to the arrays inside settings, not copies: a strcpy into one changes what the
    // writer saves, and a read shows through it at once.
    char (&modelDir)[PATH_SIZE] = settings.modelDir;
    char (&fontFile)[PATH_SIZE] = settings.fontFile;
    char (&fpDir)[PATH_SIZE] = settings.fpDir;

    // Also called by hand between the cases of a table. It restores just these four strings, so a
    // test of another setting has to set that one itself.
    void SetUp() override {
        std::strcpy(userName, "Player 1");
        std::strcpy(modelDir, "m/");
        std::strcpy(fontFile, "f.ttf");
        std::strcpy(fpDir, "p/");
    }
    void TearDown() override { std::remove(path.c_str()); }

    // Writes `text` as the settings file, reads it, and returns what was printed.
    std::string read(const std::string& text) {
        // Binary mode and an explicit size put the text in the file byte for byte, including a
        // last line without a line end.
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ::testing::internal::CaptureStdout();
        // Reads over the current values, so a key the text lacks keeps what it had.
        readSettingsFile(path.c_str(), settings);
        return ::testing::internal::GetCapturedStdout();
    }
};

// A value is the first word after its key, with one pair of quotes taken off and the rest of the
// line ignored. "names Anna" leaves "s Anna" after the key "name", and its first word is "s".
TEST_F(SettingsFile, ReadsEachKeyAsOneWordAfterIt) {
    const std::string out = read(
        "modelDir   /data/models/\n"
        "fontFile \"/usr/share/fonts/x.ttf\" trailing words\n"
        "names Anna\n"
        "fpDir\t progs\n");
    EXPECT_STREQ(modelDir, "/data/models/");
    EXPECT_STREQ(fontFile, "/usr/share/fonts/x.ttf");
    EXPECT_STREQ(userName, "s");  // "names" matches the key "name"; the value starts right after it
    EXPECT_STREQ(fpDir, "progs");
    // The fpDir line is printed once at the end of each read of an existing file, even when the
    // file does not set it; that is why the tables below expect "fpDir:p/".
    EXPECT_EQ(out, "got fontfile\nfpDir:progs\n");
}

// A key must begin the line, but nothing has to separate it from its value, so "modelDir=/x" gives
// "=/x". Words end at a blank even inside quotes: "Anna Lee" in quotes yields the opening quote
// and Anna, and a quote without its partner is kept. An empty pair of quotes sets an empty name,
// while a key with nothing after it changes nothing.
TEST_F(SettingsFile, PrefixRulesAndQuotes) {
    struct Case {
        const char* line;
        const char* name;
        const char* modelDir;
    };
    const Case cases[] = {
        {"modelDir=/x\n", "Player 1", "=/x"},
        {" modelDir /x\n", "Player 1", "m/"},         // leading blank: no key
        {"modelDir\n", "Player 1", "m/"},             // nothing after the key
        {"name \"Anna\"\n", "Anna", "m/"},
        {"name \"Anna Lee\"\n", "\"Anna", "m/"},
        {"name \"\n", "\"", "m/"},
        {"name \"\"\n", "", "m/"},
        {"# modelDir /x\nunknown key\n", "Player 1", "m/"},
        {"name Bob", "Bob", "m/"},  // last line without a line end
    };
    for (const Case& c : cases) {
        // Without this, a case that expects "Player 1" or "m/" would see the value of the case
        // before.
        SetUp();
        read(c.line);
        EXPECT_STREQ(userName, c.name) << c.line;
        EXPECT_STREQ(modelDir, c.modelDir) << c.line;
    }
}

TEST_F(SettingsFile, LongValuesAndLinesAreCutToFit) {
    const std::string longName(200, 'n');
    const std::string longPath(2000, 'p');
    read("name " + longName + "\nmodelDir " + longPath + "name Eve\nfpDir ok\n");
    // One byte less than the array, which leaves room for the closing zero.
    EXPECT_EQ(std::string(userName), longName.substr(0, USER_NAME_SIZE - 1));
    EXPECT_EQ(std::string(modelDir), longPath.substr(0, PATH_SIZE - 1));
    // The rest of the over-long line is not read as a line of its own.
    EXPECT_EQ(std::string(userName), longName.substr(0, USER_NAME_SIZE - 1));
    EXPECT_STREQ(fpDir, "ok");
}

// Just the words on and off, in lower case, are accepted. Any other word is reported and the
// earlier value stays, which is why the cases start from both true and false. A very long word is
// shortened in the message.
TEST_F(SettingsFile, DrawRulesAreOnUnlessTheFileSaysOff) {
    EXPECT_TRUE(settings.automaticDraws) << "on by default";
    struct Case {
        bool before;
        const char* text;
        bool after;
        std::string printed;
    };
    const Case cases[] = {
        {true, "drawRules off\n", false, "fpDir:p/\n"},
        {false, "drawRules on\n", true, "fpDir:p/\n"},
        {true, "drawRules \"off\"\n", false, "fpDir:p/\n"},
        {true, "drawRules off\ndrawRules on\n", true, "fpDir:p/\n"},  // the last line wins
        {true, "drawRules OFF\n", true, "drawRules is on or off, not OFF\nfpDir:p/\n"},
        {false, "drawRules no\n", false, "drawRules is on or off, not no\nfpDir:p/\n"},
        {true, "drawRulesoff\n", false, "fpDir:p/\n"},  // a key is a prefix, as "names" is for "name"
        {true, "drawRules\n", true, "fpDir:p/\n"},
        {true, "drawRules  xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", true,
         "drawRules is on or off, not xxxxxxxxxxxxxxx\nfpDir:p/\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        // SetUp does not touch this field, so the case sets it before reading.
        settings.automaticDraws = c.before;
        EXPECT_EQ(read(c.text), c.printed) << c.text;
        EXPECT_EQ(settings.automaticDraws, c.after) << c.text;
        EXPECT_STREQ(userName, "Player 1") << c.text;
    }
}

// Unlike drawRules and volume, a bad level does not keep the earlier value: starting from level 5,
// "level 9" ends at classic. A bare "level" has no word to judge and leaves 5 in place. 3999 is
// taken as a rating and gives level 8.
TEST_F(SettingsFile, LevelTakesALevelNameAndFallsBackToTheDefault) {
    EXPECT_STREQ(settings.level.name, "classic") << "classic by default";
    const std::string refused = "settings: unknown level \"%s\": the levels are classic, 1, 2, 3, 4, 5, 6, 7, 8, "
                                "or a rating from 100 to 3999 for the nearest level; playing level classic\nfpDir:p/\n";
    // Puts the refused word into the message, in which %s marks its place. The 256 bytes are
    // enough for the short words used here; snprintf would cut a longer result.
    auto refusal = [&](const char* word) {
        char text[256];
        std::snprintf(text, sizeof text, refused.c_str(), word);
        return std::string(text);
    };
    struct Case {
        const char* before;
        const char* text;
        const char* after;
        std::string printed;
    };
    const Case cases[] = {
        {"classic", "level 7\n", "7", "fpDir:p/\n"},
        {"3", "level classic\n", "classic", "fpDir:p/\n"},
        {"classic", "level \"1\" and more\n", "1", "fpDir:p/\n"},
        {"classic", "level 2\nlevel 8\n", "8", "fpDir:p/\n"},  // the last line wins
        {"classic", "level 3999\n", "8", "fpDir:p/\n"},         // a rating: the nearest level
        {"5", "level 9\n", "classic", refusal("9")},              // an unknown level gives the default
        {"5", "level Classic\n", "classic", refusal("Classic")},
        {"5", "level\n", "5", "fpDir:p/\n"},  // no word: unchanged
        {"classic", "levels 4\n", "classic", refusal("s")},  // a key is a prefix, as for "name"
    };
    for (const Case& c : cases) {
        SetUp();
        std::string error;
        // The starting level comes from its name through parseLevel, and the ASSERT makes sure
        // that the case really starts there.
        ASSERT_TRUE(parseLevel(c.before, settings.level, error));
        EXPECT_EQ(read(c.text), c.printed) << c.text;
        EXPECT_STREQ(settings.level.name, c.after) << c.text;
        EXPECT_STREQ(userName, "Player 1") << c.text;
    }
}

// The whole word must be a number, so "5x" is refused and not read as 5. Both ends of the range, 0
// and 100, are accepted.
TEST_F(SettingsFile, VolumeTakesAWholeNumberFrom0To100) {
    EXPECT_EQ(settings.volume, 100) << "full volume by default";
    struct Case {
        const char* text;
        int after;
        std::string printed;
    };
    const Case cases[] = {
        {"volume 40\n", 40, "fpDir:p/\n"},
        {"volume 0\n", 0, "fpDir:p/\n"},
        {"volume \"100\"\n", 100, "fpDir:p/\n"},
        {"volume 101\n", 70, "volume is 0 to 100, not 101\nfpDir:p/\n"},
        {"volume -1\n", 70, "volume is 0 to 100, not -1\nfpDir:p/\n"},
        {"volume 5x\n", 70, "volume is 0 to 100, not 5x\nfpDir:p/\n"},
        {"volume loud\n", 70, "volume is 0 to 100, not loud\nfpDir:p/\n"},
        {"volume\n", 70, "fpDir:p/\n"},  // no word: unchanged
    };
    for (const Case& c : cases) {
        SetUp();
        // 70 is neither the default nor a value in any case, so finding it afterwards means that
        // the old volume was kept.
        settings.volume = 70;
        EXPECT_EQ(read(c.text), c.printed) << c.text;
        EXPECT_EQ(settings.volume, c.after) << c.text;
    }
}

TEST_F(SettingsFile, MissingFileKeepsDefaults) {
    ::testing::internal::CaptureStdout();
    // For a missing file the reader prints one line and stops: the closing fpDir line does not
    // appear.
    readSettingsFile((path + "-does-not-exist").c_str(), settings);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no settings file\n");
    EXPECT_STREQ(userName, "Player 1");
    EXPECT_STREQ(fpDir, "p/");
}


// The writer edits the file that is there and keeps its order and comments. It finds keys by
// prefix as the reader does, so "names Twice" counts as a name line and becomes "name Anna". level
// is in the file already and is not added again.
TEST_F(SettingsFile, WritingKeepsUnknownLinesAndSetsEveryKey) {
    read("# my settings\nname Guest\nmodelDir models/\nlevel 3\nnames Twice\nfpDir programs");
    std::strcpy(userName, "Anna");
    settings.drawShadows = false;
    std::string error;
    ASSERT_TRUE(writeSettingsFile(path.c_str(), settings, error)) << error;
    // Each line of a known key gets its value, the last line its line end,
    // and the keys the file lacked come at its end.
    EXPECT_EQ(fileContents(path),
              "# my settings\nname Anna\nmodelDir models/\nlevel 3\nname Anna\nfpDir programs\n"
              "fontFile f.ttf\ndrawRules on\nshadows off\nperPixelLighting on\nvolume 100\nrules classic\ntime none\n"
              "coordinates on\ntheme classic\n");
    EXPECT_EQ(fileContents(path + ".new"), "") << "no temporary file is left";
}

// These two keys take everything up to the line end, less the blanks around it, because a command
// or an option name may contain spaces. "engine" is also the beginning of "engineOptions", so the
// plain prefix rule would give that line to the wrong key.
TEST_F(SettingsFile, EngineKeysTakeTheRestOfTheLine) {
    read("engineOptions  UCI_Elo=1500; Skill Level=3 \nengine /usr/games/stockfish --flag x\n");
    EXPECT_STREQ(settings.engine, "/usr/games/stockfish --flag x");
    EXPECT_STREQ(settings.engineOptions, "UCI_Elo=1500; Skill Level=3");
    std::string error;
    ASSERT_TRUE(writeSettingsFile(path.c_str(), settings, error)) << error;
    // A fresh object, so both values can only come from the file.
    Settings again{};
    readSettingsFile(path.c_str(), again);
    EXPECT_STREQ(again.engine, settings.engine);
    EXPECT_STREQ(again.engineOptions, settings.engineOptions);
}

// Names that the reader's own rules could spoil. It strips one pair of quotes, so a name that has
// quotes must be saved with a further pair, and an empty name needs a pair too, since a bare key
// changes nothing. The percent sign would go wrong if a name were used as a printf format.
TEST_F(SettingsFile, WrittenValuesReadBackTheSame) {
    const char* names[] = {"Anna", "", "\"x\"", "\"", "100%"};
    for (const char* name : names) {
        // The writer keeps the lines it finds, so each name starts without a file.
        std::remove(path.c_str());
        Settings written{};
        std::strcpy(written.userName, name);
        std::strcpy(written.modelDir, "/m/");
        written.perPixelLighting = false;
        written.volume = 35;
        written.drawCoordinates = false;
        std::strcpy(written.theme, "ocean");
        std::string error;
        ASSERT_TRUE(writeSettingsFile(path.c_str(), written, error)) << error;
        ::testing::internal::CaptureStdout();
        readSettingsFile(path.c_str(), settings);
        ::testing::internal::GetCapturedStdout();
        EXPECT_STREQ(userName, name) << fileContents(path);
        EXPECT_STREQ(modelDir, "/m/");
        EXPECT_FALSE(settings.perPixelLighting);
        EXPECT_TRUE(settings.drawShadows);
        EXPECT_EQ(settings.volume, 35);
        EXPECT_FALSE(settings.drawCoordinates);
        EXPECT_STREQ(settings.theme, "ocean");
    }
}

TEST_F(SettingsFile, UnwritableFolderIsReportedAndTouchesNothing) {
    const std::string inMissingFolder = scratchDir() + "no-such-folder/settings";
    std::string error;
    EXPECT_FALSE(writeSettingsFile(inMissingFolder.c_str(), settings, error));
    // The message gives the full path and then the system's own text for the failure.
    EXPECT_NE(error.find(inMissingFolder + ": cannot save the settings: No such file or directory"), std::string::npos)
        << error;
}

// A missing file counts as usable, because a first start has none. A zero byte marks a file as not
// text, and a folder cannot be read as a file.
TEST_F(SettingsFile, UsableUnlessUnreadableOrNotText) {
    const std::string folder = scratchDir() + "settings-folder";
    mkdir(folder.c_str(), 0700);
    using namespace std::string_literals;
    struct Case {
        std::string path;
        std::string text;    // written to path when not empty
        const char* reason;  // empty when usable
    } cases[] = {
        {path, "name Anna\n", ""},
        {path + "-missing", "", ""},  // reported by the reader as "no settings file"
        {path, "name \0Anna\n"s, "not a settings file (it is not text)"},
        {folder, "", "cannot read the settings"},
    };
    for (const Case& c : cases) {
        // An empty text means that nothing is written, which keeps the missing file missing and
        // the folder a folder.
        if (!c.text.empty()) {
            FILE* f = std::fopen(c.path.c_str(), "wb");
            std::fwrite(c.text.data(), 1, c.text.size(), f);
            std::fclose(f);
        }
        std::string error;
        EXPECT_EQ(settingsFileUsable(c.path.c_str(), error), c.reason[0] == '\0') << c.path;
        // An empty reason is found in any string, so this line tests something only for the
        // refused paths.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // TearDown removes just the fixture's file, so the folder is cleared here.
    rmdir(folder.c_str());
}

// Quotes go only when they stand at both ends, and one pair per call: two pairs around x leave
// one. A lone quote is first and last character at once but is not a pair.
TEST(RemoveQuotes, StripsOnePairOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"\"a\"", "a"}, {"\"\"", ""}, {"\"", "\""}, {"a\"", "a\""}, {"\"a", "\"a"},
                          {"\"\"x\"\"", "\"x\""}, {"", ""}, {"plain", "plain"}};
    for (const Case& c : cases) {
        char buf[16];
        // removeQuotes works in place, so it gets a writable copy and not the literal.
        std::strcpy(buf, c.in);
        removeQuotes(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

}  // namespace
