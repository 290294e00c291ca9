// A piece set or font the settings name but that cannot be read is reported
// by its path, its settings key and what is wrong, before anything loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "chess/board.h"
#include "game/data_check.h"
#include "game/settings.h"
#include "tests/support/scratch_dir.h"

namespace {

void touch(const std::string& path) { std::ofstream(path) << "x"; }

// A complete piece set in a scratch folder, with the board image beside it.
std::string completeSet() {
    const std::string dir = scratchDir() + "models/";
    mkdir(dir.c_str(), 0700);
    touch(dir + "transformations");
    for (int team = 0; team < NUM_TEAMS; ++team)
        for (int kind = ROOK; kind <= PAWN; ++kind)
            for (const char* suffix : {".obj", "_albedo.png", "_specular.png", "_shadow.obj"})
                touch(dir + teamNames[team] + chessPieceNames[kind] + suffix);
    touch(scratchDir() + "board.png");
    return dir;
}

TEST(DataCheck, NamesTheFileThatCannotBeRead) {
    const std::string dir = completeSet();
    std::snprintf(boardImage, sizeof boardImage, "%sboard.png", scratchDir().c_str());
    std::snprintf(modelDir, sizeof modelDir, "%s", dir.c_str());
    EXPECT_EQ(pieceSetProblem(), "");

    struct Case {
        std::string folder, removed, expected;
    } cases[] = {
        {scratchDir() + "nomodels/", "", "cannot read the piece set folder " + scratchDir() + "nomodels/"},
        {dir, "whitepawn_shadow.obj", "cannot read piece shadow model " + dir + "whitepawn_shadow.obj (modelDir"},
        {dir, "transformations", "cannot read the piece placements " + dir + "transformations (modelDir"},
    };
    for (const Case& c : cases) {
        std::snprintf(modelDir, sizeof modelDir, "%s", c.folder.c_str());
        if (!c.removed.empty()) std::remove((dir + c.removed).c_str());
        const std::string problem = pieceSetProblem();
        EXPECT_EQ(problem.rfind(c.expected, 0), 0u) << problem;
        EXPECT_NE(problem.find("No such file or directory"), std::string::npos) << problem;
    }

    std::snprintf(fontFile, sizeof fontFile, "%s", (scratchDir() + "none.ttf").c_str());
    EXPECT_EQ(fontProblem().rfind("cannot read the font file " + scratchDir() + "none.ttf (fontFile", 0), 0u);
    std::snprintf(fontFile, sizeof fontFile, "%s", scratchDir().c_str());
    EXPECT_NE(fontProblem().find("it is a folder"), std::string::npos);
}

}  // namespace
