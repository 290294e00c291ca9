/*
 * Checks writing a file by way of a temporary one that is renamed into place, and building a
 * record's file name from a time and two player names. The writing tests use folders under the
 * scratch directory and list them afterwards, so a leftover temporary file shows up as an extra
 * entry. The naming tests fix the time zone first, since the names hold local time.
 */
#include "record/files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

// The result of mkdir is not checked, so a folder that already exists is used with whatever it
// holds. The parent must exist, and the returned path ends in a slash so that names can be
// appended directly.
std::string folder(const std::string& name) {
    const std::string dir = scratchDir() + name + "/";
    mkdir(dir.c_str(), 0700);
    return dir;
}

// A folder that cannot be opened gives an empty list, just like an empty one. The order is
// whatever readdir returns.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    return names;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WriteFileAtomically, WritesAndReplacesLeavingNothingElse) {
    const std::string dir = folder("atomic");
    const std::string path = dir + "game.pgn";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "first\n", error)) << error;
    EXPECT_EQ(contents(path), "first\n");
    const std::string big(1 << 20, 'x');
    ASSERT_TRUE(writeFileAtomically(path, big, error)) << error;
    EXPECT_EQ(contents(path), big);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"game.pgn"});
    // A rename carries the temporary file's own mode along, so the finished file's permissions are
    // checked as well as its bytes.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(WriteFileAtomically, FailsWithAMessageAndLeavesNoTemporaryFile) {
    const std::string dir = folder("failing");
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir + "missing/game.pgn", "x", error));
    EXPECT_EQ(error, dir + "missing/game.pgn: cannot create a temporary file in " + dir +
                         "missing: No such file or directory");

    // A folder in the way: the rename fails after the temporary file was written.
    const std::string inTheWay = folder("failing/game.pgn");
    EXPECT_FALSE(writeFileAtomically(dir + "game.pgn", "x", error));
    EXPECT_EQ(error, "cannot rename the temporary file to " + dir + "game.pgn: Is a directory");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"game.pgn"});
    EXPECT_TRUE(entries(inTheWay).empty());

    EXPECT_FALSE(writeFileAtomically(dir, "x", error));
    EXPECT_EQ(error, dir + ": no file name");
}

struct NameCase {
    const char* white;
    const char* black;
    const char* name;
};

// Runs of other characters become one underscore and vanish at the start: "../../etc/passwd" gives
// "etc_passwd". The two bytes of a UTF-8 u-umlaut also make one underscore. A name with nothing
// left becomes "Player", and the 36 characters of the last one are cut to 32.
const NameCase nameCases[] = {
    {"Alice", "Bob", "2024-05-01_12-30-05_Alice-vs-Bob.pgn"},
    {"Player 1", "Anne-Marie_2", "2024-05-01_12-30-05_Player_1-vs-Anne-Marie_2.pgn"},
    {"../../etc/passwd", "a\\b", "2024-05-01_12-30-05_etc_passwd-vs-a_b.pgn"},
    {"J\xc3\xbcrgen M\xc3\xbcller", " .. ", "2024-05-01_12-30-05_J_rgen_M_ller-vs-Player.pgn"},
    {"", "0123456789abcdefghijklmnopqrstuvwxyz", "2024-05-01_12-30-05_Player-vs-0123456789abcdefghijklmnopqrstuv.pgn"},
};

class RecordFileName : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(RecordFileName, HoldsTheDateAndSafeNames) {
    const std::time_t when = 1714566605;  // 2024-05-01 12:30:05 UTC
    for (const NameCase& c : nameCases) {
        const std::string name = recordFileName(when, c.white, c.black);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
}

// The player names run against the alphabet, "Zed" for the earlier time and "Al" for the later, so
// the date alone must decide the order. The first time has nine digits and would sort last if the
// raw number were written.
TEST_F(RecordFileName, SortsByTime) {
    const std::time_t times[] = {999999999, 1714566605, 1714566606, 1714570000, 1800000000};
    for (size_t i = 1; i < sizeof times / sizeof times[0]; ++i)
        EXPECT_LT(recordFileName(times[i - 1], "Zed", "Zed"), recordFileName(times[i], "Al", "Al")) << times[i];
}

}  // namespace
