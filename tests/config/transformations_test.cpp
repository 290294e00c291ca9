// The piece set's "transformations" file: which lines count, what they store
// and what is printed for each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/transformations.h"
#include "tests/support/scratch_dir.h"

namespace {

using V = Vec3<float>;

// A scratch model directory for the transformations file.
class ModelDir : public ::testing::Test {
protected:
    // Ends in a slash, because file names are joined straight onto it.
    std::string dir_;

    // The folder carries the test's name, so tests do not share files. It is deleted before it is
    // made, since a transformations file left by an earlier run would spoil the test that needs
    // none.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = scratchDir() + "transformations_" + info->name() + "/";
        std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ + name, std::ios::binary) << text;
    }
    // Runs the parser on a fresh, dirty table and returns what it printed.
    std::string parse(Placements& placements) const {
        // Every byte becomes 0x7f, which makes each float about 3.4e38. An entry that the loader
        // fails to reset then shows up as a huge number and not as a lucky zero.
        std::memset(&placements, 0x7f, sizeof placements);
        testing::internal::CaptureStdout();
        loadTransformations(dir_.c_str(), placements);
        return testing::internal::GetCapturedStdout();
    }
};

struct Expected {
    int team, kind;
    PiecePlacement placement;
};

PiecePlacement place(V s, V t, V r) { return {s, t, r}; }

// Compares exactly, which works because the numbers in the cases, whole or ending in .5, have
// exact float values.
void expectVec(const V& got, const V& want, const std::string& what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
}

// Every team and kind (kind 0 excepted) holds the expected placement or zeros.
void expectPlacements(const Placements& got, const std::vector<Expected>& want, const std::string& name) {
    for (int t = 0; t < NUM_TEAMS; ++t) {
        // Starts at 1 because the slot of kind 0 is not checked; it may hold anything after the
        // dirty fill.
        for (int k = 1; k < NUM_PIECE_KINDS; ++k) {
            // Zeros are the expected value unless the list names this team and kind, so a line
            // that wrote to the wrong slot is caught too.
            PiecePlacement w = place(V(), V(), V());
            for (const Expected& e : want)
                if (e.team == t && e.kind == k) w = e.placement;
            const std::string what = name + " " + teamNames[t] + chessPieceNames[k];
            expectVec(got[t][k].scale, w.scale, what + " S");
            expectVec(got[t][k].translation, w.translation, what + " T");
            expectVec(got[t][k].rotation, w.rotation, what + " R");
        }
    }
}

struct ParseCase {
    const char* name;
    std::string file;
    std::string log;  // between the "opening" and the "done" line
    std::vector<Expected> placements;
};

TEST_F(ModelDir, TransformationLines) {
    const std::string nine = " 1 2 3 4 5 6 7 8 9\n";
    // The nine numbers are scale, translation and rotation, but rotation comes in the order y, x,
    // z: 7 8 9 is stored as V(8, 7, 9). Values are stored as they are read, so a line with seven
    // numbers keeps y = 7 with x and z zero, although it is reported as invalid. A rejected line
    // is echoed with its own line end and one more.
    const std::vector<ParseCase> cases{
        {"blank and comment lines", "\n# comment\n", "invalid line: \n\ninvalid line: # comment\n\n", {}},
        {"blank between the names", "black pawn" + nine, "invalid line: black pawn" + nine + "\n", {}},
        {"unknown team", "redpawn" + nine, "invalid line: redpawn" + nine + "\n", {}},
        {"unknown kind", "whitehorse" + nine, "invalid line: whitehorse" + nine + "\n", {}},
        {"joined names",
         "blackpawn" + nine,
         "got valid line for black and pawn\nroty is 7.000000\n",
         {{BLACK, PAWN, place(V(1, 2, 3), V(4, 5, 6), V(8, 7, 9))}}},
        {"king is not a prefix of knight",
         "whiteking 1 1 1 0 0 0 30 0 0\nwhiteknight 2 2 2 0 0 0 180 0 0\n",
         "got valid line for white and king\nroty is 30.000000\n"
         "got valid line for white and knight\nroty is 180.000000\n",
         {{WHITE, KING, place(V(1, 1, 1), V(), V(0, 30, 0))},
          {WHITE, KNIGHT, place(V(2, 2, 2), V(), V(0, 180, 0))}}},
        {"seven numbers keep what was read",
         "whiterook 1 2 3 4 5 6 7\n",
         "got valid line for white and rook\nroty is 7.000000\n"
         "invalid transformation line: whiterook 1 2 3 4 5 6 7\n\n",
         {{WHITE, ROOK, place(V(1, 2, 3), V(4, 5, 6), V(0, 7, 0))}}},
        {"empty kind has no effect", "blackempty" + nine, "got valid line for black and empty\nroty is 7.000000\n", {}},
        {"later line overwrites",
         "blackqueen 1 1 1 0 0 0 10 0 0\nblackqueen 2 2 2 0.5 0 0 20 0 0\n",
         "got valid line for black and queen\nroty is 10.000000\n"
         "got valid line for black and queen\nroty is 20.000000\n",
         {{BLACK, QUEEN, place(V(2, 2, 2), V(0.5f, 0, 0), V(0, 20, 0))}}},
        {"last line without a line end",
         "blackking 0.5 0.5 0.5 0 0 0 -90 0 0",
         "got valid line for black and king\nroty is -90.000000\n",
         {{BLACK, KING, place(V(0.5f, 0.5f, 0.5f), V(), V(0, -90, 0))}}},
    };
    for (const ParseCase& c : cases) {
        // Each case replaces the file of the one before, and parse() dirties the table again, so
        // nothing carries over.
        write("transformations", c.file);
        Placements got;
        const std::string out = parse(got);
        EXPECT_EQ(out, "opening : " + dir_ + "transformations\n" + c.log + "done loading transformations\n")
            << c.name;
        expectPlacements(got, c.placements, c.name);
    }
}

// The table is zeroed even when there is no file to read, so callers do not get unset placements.
TEST_F(ModelDir, MissingFileLeavesEveryPlacementZero) {
    Placements got;
    EXPECT_EQ(parse(got), "opening : " + dir_ +
                              "transformations\nno transformations file\ndone loading transformations\n");
    expectPlacements(got, {}, "no file");
}

}  // namespace
