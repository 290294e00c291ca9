// readSettingsFile as the shell uses it: the parsed values land in the
// globals and the values the file leaves alone keep theirs. The parsing
// itself is tested in tests/config.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "window/gl_resources.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "theme/theme.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(SettingsGlobals, FileValuesReplaceOnlyTheGlobalsItSets) {
    // The four globals get known values first, so the two that the file does not name can be seen
    // to survive the read.
    std::strcpy(userName, "Player 1");
    std::strcpy(modelDir, "m/");
    std::strcpy(fontFile, "f.ttf");
    std::strcpy(fpDir, "p/");
    const std::string path = scratchDir() + "settings_globals_file";
    FILE* f = std::fopen(path.c_str(), "wb");
    // One value is quoted and one is bare: the quotes are not part of the stored name.
    std::fputs("name \"Anna\"\nfpDir progs\n", f);
    std::fclose(f);
    ::testing::internal::CaptureStdout();
    readSettingsFile(path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "fpDir:progs\n");
    std::remove(path.c_str());
    EXPECT_STREQ(userName, "Anna");
    EXPECT_STREQ(fpDir, "progs");
    EXPECT_STREQ(modelDir, "m/");
    EXPECT_STREQ(fontFile, "f.ttf");
}

// The rows run in order and share the globals. Before plaid is read the theme is still coral, so
// getting classic shows that an unknown name resets the theme instead of leaving the last one in
// place.
TEST(SettingsGlobals, ThemeByNameAndAnUnknownOneGivesTheShippedColours) {
    const std::string path = scratchDir() + "settings_theme_file";
    const struct {
        const char* text;
        const char* theme;
        const char* output;
    } cases[] = {
        {"theme ocean\n", "ocean", "fpDir:p/\n"},
        {"theme coral\ncoordinates off\n", "coral", "fpDir:p/\n"},
        {"theme plaid\n", "classic",
         "fpDir:p/\nsettings: no theme plaid (themes: classic, walnut, ocean, coral); using classic\n"},
    };
    for (const auto& c : cases) {
        // The expected output includes the current fpDir even though these files do not set it, so
        // it is put back to a known value before a read.
        std::strcpy(fpDir, "p/");
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(c.text, f);
        std::fclose(f);
        ::testing::internal::CaptureStdout();
        readSettingsFile(path.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output) << c.text;
        EXPECT_STREQ(boardTheme->name, c.theme) << c.text;
    }
    EXPECT_EQ(drawCoordinates, 0) << "the second file switched them off, the third left them";
    // Globals outlive the test, so the coordinates and the theme are set back for tests that run
    // later in the same process.
    drawCoordinates = 1;
    boardTheme = &THEMES[0];
    std::remove(path.c_str());
}

}  // namespace
