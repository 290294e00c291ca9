// The player's settings as the game keeps them: made from the shipped default
// in a fresh config folder, changed through the options panel (real pointer
// events and keys) and read back at the next start; a broken file; and where
// the game's own files are looked up.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "window/callbacks.h"
#include "game/game_actions.h"
#include "game/game_data_dir.h"
#include "window/gl_resources.h"
#include "window/options_actions.h"
#include "game/hosting.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/visual_message.h"
#include "game/view_state.h"
#include "font/ffont.h"
#include "theme/theme.h"
#include "tests/net/loopback.h"
#include "tests/support/gl_context.h"
#include "tests/support/scratch_dir.h"
#include "widgets/game_panels.h"
#include "widgets/level_chooser.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/options_widget.h"
#include "widgets/view_options.h"

namespace {

// The tests compare whole files with this text, so its order and its comment line matter. The two
// relative folders have to come out under the data folder, while the absolute font path has to
// stay as it is.
const char* const SHIPPED =
    "# shipped with the game\n"
    "modelDir models/\n"
    "fontFile /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
    "name Guest\n"
    "fpDir programs\n";

// The length comes from the string and the file is opened in binary mode, so a zero byte inside
// the text reaches the disk. A failed ASSERT leaves just this helper; the calling test runs on
// with the failure recorded.
void writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The data folder is looked up once per process, so every test shares one.
const std::string& dataDir() {
    // The initialiser runs on the first call and leaves both the folder and its settings file in
    // place, so the path is ready for use as soon as SetUp exports it.
    static const std::string dir = [] {
        const std::string d = scratchDir() + "data";
        mkdir(d.c_str(), 0700);
        writeFile(d + "/settings", SHIPPED);
        return d;
    }();
    return dir;
}

// Gives each test its own config folder, the globals of a fresh start, a loaded font and a 640 by
// 480 window. Nothing is read from disk yet: a test calls readSettings itself once the folder is
// as it wants it.
class PlayerSettings : public GlTest {
protected:
    std::string configHome;

    void SetUp() override {
        GlTest::SetUp();
        setenv(DATA_DIR_VARIABLE, dataDir().c_str(), 1);
        // The folder is named after the running test, so a settings file saved by one test is not
        // found by another.
        configHome = scratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(configHome.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        startDefaults();
        // The font is kept in a static because TearDown empties the global one; later tests copy
        // it back without loading it again. The load's output is captured to keep the test log
        // short.
        static FFont panelFont;
        if (!panelFont.data.object) {
            ::testing::internal::CaptureStdout();
            panelFont = loadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24, 20.0f / 480);
            ::testing::internal::GetCapturedStdout();
        }
        font = panelFont;
        ww = 640;
        wh = 480;
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT, so panels left by a test that stopped early go
        // here. The broken-file test builds none, so deletePanels has to cope with that.
        deletePanels();
        font = FFont();
    }

    // The globals as a new process has them.
    static void startDefaults() {
        // This name differs from the shipped Guest, so a test that finds Guest knows that it was
        // read from a file.
        std::strcpy(userName, "Player 1");
        hostedRules = DEFAULT_RULES;
        hostedTime = TimeControl{};
        drawShadows = 1;
        perPixelLighting = true;
        computerLevel = DEFAULT_LEVEL;
        drawOptions = drawLabels = typing = 0;
        haveFP = 1;
        drawSpec = 1;
    }

    std::string playerFile() const { return configHome + "/chess3d/settings"; }

    // A left click at the middle of a control, in window pixels, as GLUT gives it.
    static void click(const NWidget* panel, const NWidget* control) {
        // A control's position is relative to its panel, and the sum is in coordinates from -1 to
        // 1 with y upwards, whereas window pixels count y downwards. A centre at (0, 0.5) in the
        // 640 by 480 window becomes pixel (320, 120).
        const float x = panel->x + control->x + control->width / 2;
        const float y = panel->y + control->y + control->height / 2;
        const int px = int((x + 1) / 2 * float(ww)), py = int((1 - y) / 2 * float(wh));
        mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, px, py, 0);
        mouseButton(GLUT_LEFT_BUTTON, GLUT_UP, px, py, 0);
    }

    static void type(const std::string& text) {
        // Characters go through the same handler as real key presses, so backspace, Enter and
        // Escape can be written inside the text.
        for (char c : text) keys(static_cast<unsigned char>(c), 0, 0);
    }
};

// Follows one settings file through its life: copied from the shipped one, rewritten by each
// change in the panel, then read again after the globals are reset. The steps depend on each
// other, since the file compared near the end holds the result of all the clicks before it.
TEST_F(PlayerSettings, MadeFromTheDefaultChangedInThePanelAndReadBack) {
    ::testing::internal::CaptureStdout();
    readSettings();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(fileContents(playerFile()), SHIPPED);
    EXPECT_NE(out.find("made " + playerFile() + " from " + dataDir() + "/settings\n"), std::string::npos) << out;
    EXPECT_EQ(playerSettingsFile(), playerFile());
    // Relative folders are the data folder's, whatever the working directory.
    EXPECT_EQ(std::string(modelDir), dataDir() + "/models/");
    EXPECT_EQ(std::string(fpDir), dataDir() + "/programs");
    // SHIPPED has no line for the board image, so this is a built-in name that is still looked up
    // in the data folder.
    EXPECT_EQ(std::string(boardImage), dataDir() + "/board.png");
    EXPECT_STREQ(fontFile, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_STREQ(userName, "Guest");

    ::testing::internal::CaptureStdout();
    buildPanels(userName);
    // The callbacks are put on existing widgets, so the panels have to be built first.
    connectOptionsPanel();
    connectGameButtons();
    drawOptions = 1;
    // Each change is saved as it is made.
    click(optionsWidget, optionsWidget->shadows);
    // The newline on either side makes this a match of one whole line, not of a longer one that
    // happens to contain the words.
    EXPECT_NE(fileContents(playerFile()).find("\nshadows off\n"), std::string::npos);
    click(viewOptions, viewOptions->perPixel);
    EXPECT_NE(fileContents(playerFile()).find("\nperPixelLighting off\n"), std::string::npos);
    click(viewOptions, viewOptions->coordinates);
    EXPECT_NE(fileContents(playerFile()).find("\ncoordinates off\n"), std::string::npos);
    EXPECT_EQ(drawCoordinates, 0);
    click(viewOptions, viewOptions->theme);  // the next theme, painted at once
    EXPECT_STREQ(boardTheme->name, "walnut");
    EXPECT_STREQ(viewOptions->theme->label->text, "Theme: walnut");
    EXPECT_NE(fileContents(playerFile()).find("\ntheme walnut\n"), std::string::npos);
    click(viewOptions, viewOptions->louder);  // no louder than 100
    // The volume starts at the top, so the click before changes nothing and this one gives 90. Had
    // the louder click been counted, one step down would not end there.
    click(viewOptions, viewOptions->quieter);
    EXPECT_EQ(volumePercent, 90);
    EXPECT_STREQ(viewOptions->volume->text, "Volume 90");
    // Two steps up from the default level reach the one named 2, which the file and the next start
    // are checked for.
    click(levelChooser, levelChooser->higher);
    click(levelChooser, levelChooser->higher);
    click(optionsWidget, optionsWidget->nameLabel);
    // Editing begins with the current name, so five backspaces remove Guest. The blank is dropped,
    // which turns the typed text into Anna, and Enter accepts it.
    type("\b\b\b\b\bAn na\r");  // a blank is no part of a one-word name
    click(optionsWidget, optionsWidget->nameLabel);
    type("Zed\x1b");  // Escape keeps the name
    click(optionsWidget, optionsWidget->rules);  // the games hosted from now on are standard
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(hostedRules, RuleSet::Standard);
    EXPECT_STREQ(optionsWidget->rules->label->text, "Rules: standard");
    EXPECT_EQ(drawShadows, 0);
    // The per-pixel box clears drawSpec as well as the saved perPixelLighting flag.
    EXPECT_EQ(drawSpec, 0);
    EXPECT_STREQ(userName, "Anna");

    // The labels box switches the labels and keeps in step with the l key;
    // neither is saved.
    ::testing::internal::CaptureStdout();
    click(optionsWidget, optionsWidget->labels);
    EXPECT_EQ(drawLabels, 1);
    type("l");
    EXPECT_EQ(drawLabels, 0);
    EXPECT_EQ(optionsWidget->labels->value, 0);
    type("l");
    EXPECT_EQ(optionsWidget->labels->value, 1);
    type("l");
    // In a networked game a new name waits for the next game, and says so.
    clients[0].joined = 1;
    localGame = 0;
    click(optionsWidget, optionsWidget->nameLabel);
    type("\b\rX\r");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(vm, nullptr);
    EXPECT_STREQ(vm->text, "Name saved: it is used from the next game this window joins");
    clients[0].joined = 0;
    click(optionsWidget, optionsWidget->nameLabel);
    // Four backspaces clear whatever the last edit left, so the name ends as Anna again for the
    // file check below.
    type("\b\b\b\bAnna\r");
    EXPECT_STREQ(optionsWidget->nameLabel->text, "Name:Anna");
    EXPECT_FALSE(editingName());
    // Lines already in the file keep their place and only the name's value changes; the other
    // settings follow in a fixed order, not in the order of the clicks. Settings that were not
    // touched, such as drawRules and time, are written too, while the labels flag is absent.
    EXPECT_EQ(fileContents(playerFile()),
              "# shipped with the game\n"
              "modelDir models/\n"
              "fontFile /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
              "name Anna\n"
              "fpDir programs\n"
              "drawRules on\n"
              "shadows off\n"
              "perPixelLighting off\n"
              "level 2\n"
              "volume 90\n"
              "rules standard\n"
              "time none\n"
              "coordinates off\n"
              "theme walnut\n");

    // The next start.
    deletePanels();
    // Without this reset the globals would still hold the values set by the clicks, and the checks
    // below would pass even if nothing were read.
    startDefaults();
    ::testing::internal::CaptureStdout();
    readSettings();
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("made "), std::string::npos) << "the player's file is there";
    EXPECT_STREQ(userName, "Anna");
    EXPECT_EQ(drawShadows, 0);
    EXPECT_FALSE(perPixelLighting);
    EXPECT_EQ(hostedRules, RuleSet::Standard);
    EXPECT_STREQ(computerLevel.name, "2");
    EXPECT_EQ(std::string(modelDir), dataDir() + "/models/");
    buildPanels(userName);
    connectOptionsPanel();
    EXPECT_EQ(optionsWidget->shadows->value, 0);
    // The box shows drawSpec, which startDefaults set to 1, so it is ticked although the
    // perPixelLighting value just read is off.
    EXPECT_EQ(viewOptions->perPixel->value, 1) << "drawSpec is set once the programs load";
}

// The panel's "connect" asks for an address on the name line and joins the
// game there; "serve" has its action too.
TEST_F(PlayerSettings, ConnectButtonAsksForAnAddressAndJoins) {
    ::testing::internal::CaptureStdout();
    readSettings();
    buildPanels(userName);
    connectOptionsPanel();
    drawOptions = 1;
    EXPECT_NE(optionsWidget->serve->callback, nullptr);
    click(optionsWidget, optionsWidget->connect);
    EXPECT_TRUE(editingName());
    type("127.0.0.1 99999\r");
    EXPECT_STREQ(vm->text, "Invalid port: 99999 (a number from 1 to 65535)");
    // The listener has to exist before the address is entered, because its port is part of the
    // typed text and Enter starts the connection.
    Listener server;
    click(optionsWidget, optionsWidget->connect);
    type("127.0.0.1 ");
    // The blank stays on the line here, unlike in a name, because it separates the host from the
    // port.
    EXPECT_STREQ(optionsWidget->nameLabel->text, "Connect to (host port):127.0.0.1 _");
    type(std::to_string(server.port) + "\r");
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(editingName());
    Peer peer(server.acceptOne());
    ASSERT_TRUE(peer.connected());
    const Frame join = peer.read();
    EXPECT_EQ(join.type, CH_JOIN);
    // The payload is the bare name: with a closing zero byte it would be six bytes long and differ
    // from Guest.
    EXPECT_EQ(std::string(join.payload.begin(), join.payload.end()), "Guest");
    EXPECT_STREQ(optionsWidget->nameLabel->text, "Name:Guest");
    // The joined game is held in globals, so it is left before another test starts.
    leaveGame();
}

// Each case gets its own config home below the test's folder. The s suffix on the first text keeps
// what follows the zero byte; a plain literal turned into a string would end after the blank.
TEST_F(PlayerSettings, BrokenFileGivesAMessageAndTheDefaults) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string text;  // the player's file; empty: a folder in its place
        const char* reason;
    } cases[] = {
        {"not text", "name \0Anna\nshadows off\n"s, "not a settings file (it is not text)"},
        {"a folder", "", "cannot read the settings"},
    };
    for (const Case& c : cases) {
        const std::string home = configHome + "/" + c.what;
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        const std::string file = home + "/chess3d/settings";
        mkdir(home.c_str(), 0700);
        // mkdir makes one level at a time, so the parent folder has to come first.
        mkdir((home + "/chess3d").c_str(), 0700);
        if (c.text.empty())
            mkdir(file.c_str(), 0700);
        else
            writeFile(file, c.text);
        startDefaults();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        readSettings();
        ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, file + ": " + c.reason + "; using the default settings " + dataDir() + "/settings\n")
            << c.what;
        EXPECT_STREQ(userName, "Guest") << c.what;
        // The first broken file also holds a shadows off line, so a value of 1 shows that no part
        // of a rejected file is applied.
        EXPECT_EQ(drawShadows, 1) << c.what;
        EXPECT_EQ(std::string(modelDir), dataDir() + "/models/") << c.what;
    }
}

// The lookup gets all its inputs as arguments, so this needs neither the fixture nor the
// environment. The first three cases keep the same program folder and drop one source at a time,
// which shows the order of preference.
TEST(GameDataDir, OptionThenVariableThenBuildTreeThenInstalled) {
    const std::string buildBin = scratchDir() + "build-run", installedBin = scratchDir() + "bin";
    mkdir(buildBin.c_str(), 0700);
    mkdir(installedBin.c_str(), 0700);
    // This file is the sole difference between the two program folders: with it the folder itself
    // is the answer, without it the relative installed path is appended, with its dots left in.
    writeFile(buildBin + "/settings", SHIPPED);
    struct Case {
        std::string option, variable, exeFolder, found;
    } cases[] = {
        {"/opt/d", "/env/d", buildBin, "/opt/d"},
        {"", "/env/d", buildBin, "/env/d"},
        {"", "", buildBin, buildBin},
        {"", "", installedBin, installedBin + "/../share/chess3d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findDataDir(c.option, c.variable, c.exeFolder, "../share/chess3d"), c.found) << c.exeFolder;
}

}  // namespace
