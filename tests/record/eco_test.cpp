// Real game files: pgn-extract's table of openings (2,014 games in one file,
// castling in many, an opening comment before the first) is read, written and
// read back; and pgn-extract, a reader no one here wrote, reads what we write
// without a complaint and writes the same moves in the same SAN, for those
// games and for random games full of castling, en passant and promotions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "chess/position.h"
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

// pgn-extract reads text with no complaint and writes each of its `games`
// games in the same SAN as the text.
void expectPgnExtractWritesTheSameSan(const std::string& text, size_t games) {
    const std::string written = scratchDir() + "written.pgn";
    const std::string log = scratchDir() + "pgn-extract.log";
    const std::string output = scratchDir() + "pgn-extract-output.pgn";
    FILE* f = std::fopen(written.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // Games that end in mate with the result "*" (two lines of eco.pgn itself,
    // random games) draw a warning unless pgn-extract may put the result right.
    const std::string command =
        std::string(PGN_EXTRACT) + " -s --fixresulttags -l " + log + " -o " + output + " " + written + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(fileContents(log), "");
    const std::vector<std::vector<std::string>> theirs = sanOfAll(fileContents(output));
    const std::vector<std::vector<std::string>> ours = sanOfAll(text);
    ASSERT_EQ(ours.size(), games);
    ASSERT_EQ(theirs.size(), games);
    for (size_t i = 0; i < games; ++i) EXPECT_EQ(ours[i], theirs[i]) << "game " << i + 1;
}

TEST(EcoFile, EveryGameIsReadWrittenAndReadBackToTheSameMoves) {
    const std::string eco = fileContents(ECO_PGN);
    ASSERT_FALSE(eco.empty()) << "cannot read " << ECO_PGN << " (scripts/deps.sh installs pgn-extract)";
    const std::vector<GameRecord> games = readAll(eco, ECO_PGN);
    ASSERT_EQ(games.size(), 2014u);
    EXPECT_EQ(games[0].otherTags.front(), std::make_pair(std::string("ECO"), std::string("A00")));

    std::string all;
    for (size_t i = 0; i < games.size(); ++i) {
        std::string text, error;
        ASSERT_TRUE(writePgn(games[i], text, error)) << "game " << i + 1 << ": " << error;
        GameRecord back;
        ASSERT_TRUE(readPgn(text, "written.pgn", back, error)) << error << "\n" << text;
        EXPECT_TRUE(sameMoves(back.moves, games[i].moves)) << text;
        EXPECT_EQ(back.otherTags, games[i].otherTags) << text;
        all += text + "\n";
    }
    expectPgnExtractWritesTheSameSan(all, games.size());
}

TEST(PgnExtract, ReadsRandomStandardGamesInTheSameSan) {
    std::mt19937 rng(5);
    std::string all;
    int promotions = 0, enPassants = 0, castlings = 0;
    const int count = 30;
    for (int g = 0; g < count; ++g) {
        GameRecord game;
        game.start = startPosition(RuleSet::Standard);
        ChessPosition p = game.start;
        for (int ply = 0; ply < 300 && gameState(p) == GameState::Playing; ++ply) {
            const std::vector<Move> moves = legalMoves(p);
            const Move m = moves[rng() % moves.size()];
            promotions += m.promotion != EMPTY;
            enPassants += moveKind(p, m) == MoveKind::EnPassant;
            castlings += moveKind(p, m) == MoveKind::Castling;
            applyMove(p, m);
            game.moves.push_back(m);
        }
        std::string text, error;
        ASSERT_TRUE(writePgn(game, text, error)) << error;
        all += text + "\n";
    }
    EXPECT_GT(promotions, 0);
    EXPECT_GT(enPassants, 0);
    EXPECT_GT(castlings, 0);
    expectPgnExtractWritesTheSameSan(all, count);
}

}  // namespace
