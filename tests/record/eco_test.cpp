// Real game files: pgn-extract's table of openings (2,014 games in one file,
// with castling, promotions set aside for the rules that have them, and an
// opening comment) is read, written and read back, and pgn-extract, a reader
// no one here wrote, reads what we write without a complaint and writes the
// same moves in the same SAN.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "record/pgn.h"
#include "tests/support/scratch_dir.h"

namespace {

std::vector<GameRecord> readAll(const std::string& text, const std::string& source) {
    std::vector<GameRecord> games;
    PgnGames reader(text, source);
    PgnGameText gameText;
    std::string error;
    while (reader.next(gameText, error)) {
        GameRecord game;
        EXPECT_TRUE(playPgnGame(gameText, source, game, error)) << error;
        games.push_back(game);
    }
    EXPECT_EQ(error, "");
    return games;
}

// The moves of each game as the text writes them.
std::vector<std::vector<std::string>> sanOfAll(const std::string& text) {
    std::vector<std::vector<std::string>> all;
    PgnGames reader(text, "pgn-extract output");
    PgnGameText game;
    std::string error;
    while (reader.next(game, error)) {
        all.emplace_back();
        for (const PgnMoveText& m : game.moves) all.back().push_back(m.san);
    }
    EXPECT_EQ(error, "");
    return all;
}

bool sameMoves(const std::vector<BoardMove>& a, const std::vector<BoardMove>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].fromRow != b[i].fromRow || a[i].fromCol != b[i].fromCol || a[i].toRow != b[i].toRow ||
            a[i].toCol != b[i].toCol)
            return false;
    return true;
}

TEST(EcoFile, EveryGameIsReadWrittenAndReadBackToTheSameMoves) {
    const std::string eco = fileContents(ECO_PGN);
    ASSERT_FALSE(eco.empty()) << "cannot read " << ECO_PGN << " (scripts/deps.sh installs pgn-extract)";
    const std::vector<GameRecord> games = readAll(eco, ECO_PGN);
    ASSERT_EQ(games.size(), 2014u);
    EXPECT_EQ(games[0].otherTags.front(), std::make_pair(std::string("ECO"), std::string("A00")));

    std::string all;
    std::vector<std::vector<std::string>> ourSan;
    for (size_t i = 0; i < games.size(); ++i) {
        std::string text, error;
        ASSERT_TRUE(writePgn(games[i], text, error)) << "game " << i + 1 << ": " << error;
        GameRecord back;
        ASSERT_TRUE(readPgn(text, "written.pgn", back, error)) << error << "\n" << text;
        EXPECT_TRUE(sameMoves(back.moves, games[i].moves)) << text;
        EXPECT_EQ(back.otherTags, games[i].otherTags) << text;
        all += text + "\n";
    }
    const std::string written = scratchDir() + "eco-written.pgn";
    const std::string log = scratchDir() + "pgn-extract.log";
    const std::string output = scratchDir() + "pgn-extract-output.pgn";
    FILE* f = std::fopen(written.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(all.data(), 1, all.size(), f);
    std::fclose(f);
    // Two of the file's lines end in mate with the result "*": pgn-extract
    // warns of that in eco.pgn itself unless it may put the result right.
    const std::string command =
        std::string(PGN_EXTRACT) + " -s --fixresulttags -l " + log + " -o " + output + " " + written + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(fileContents(log), "");

    const std::vector<std::vector<std::string>> theirSan = sanOfAll(fileContents(output));
    ASSERT_EQ(theirSan.size(), games.size());
    const std::vector<std::vector<std::string>> ours = sanOfAll(all);
    for (size_t i = 0; i < games.size(); ++i) EXPECT_EQ(ours[i], theirSan[i]) << "game " << i + 1;
}

}  // namespace
