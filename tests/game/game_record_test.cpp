// The record of the game in play and its replay, the words for a result, the
// data folder and the command-line options, without a window.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/data_dirs.h"
#include "game/game_record.h"
#include "game/hud.h"
#include "math/timestamp.h"
#include "game/playmode.h"
#include "game/replay.h"
#include "game/result_text.h"
#include "game/session.h"
#include "chess/castling.h"
#include "chess/position.h"
#include "chess/rules.h"
#include "clock/time_control.h"
#include "record/notation.h"
#include "tests/support/board_text.h"
#include "tests/support/pgn_extract.h"
#include "tests/support/scratch_dir.h"

namespace {

// Resignation and abandonment name the loser, the other wins name the winner: a white win by
// resignation reads "Black resigned". The last two rows pair an ending with an outcome it cannot
// produce, and the headline then falls back to the outcome alone.
TEST(ResultText, HeadlineResultAndTerminationOfEveryEnding) {
    struct Case {
        GameOutcome outcome;
        GameEnding ending;
        const char* headline;
        const char* result;
        const char* termination;
    } cases[] = {
        {OUTCOME_WHITE_WON, ENDING_CHECKMATE, "White wins by checkmate", "1-0", "normal"},
        {OUTCOME_BLACK_WON, ENDING_CHECKMATE, "Black wins by checkmate", "0-1", "normal"},
        {OUTCOME_DRAWN, ENDING_STALEMATE, "Draw by stalemate", "1/2-1/2", "normal"},
        {OUTCOME_WHITE_WON, ENDING_RESIGNATION, "Black resigned", "1-0", "normal"},
        {OUTCOME_BLACK_WON, ENDING_RESIGNATION, "White resigned", "0-1", "normal"},
        {OUTCOME_DRAWN, ENDING_AGREEMENT, "Draw by agreement", "1/2-1/2", "normal"},
        {OUTCOME_DRAWN, ENDING_REPETITION, "Draw by threefold repetition", "1/2-1/2", "normal"},
        {OUTCOME_DRAWN, ENDING_FIFTY_MOVES, "Draw by the fifty-move rule", "1/2-1/2", "normal"},
        {OUTCOME_DRAWN, ENDING_INSUFFICIENT_MATERIAL, "Draw by insufficient material", "1/2-1/2", "normal"},
        {OUTCOME_WHITE_WON, ENDING_ABANDONED, "Black left the game", "1-0", "abandoned"},
        {OUTCOME_WHITE_WON, ENDING_TIME, "White wins on time", "1-0", "time forfeit"},
        {OUTCOME_BLACK_WON, ENDING_TIME, "Black wins on time", "0-1", "time forfeit"},
        {OUTCOME_DRAWN, ENDING_TIME_INSUFFICIENT_MATERIAL, "Draw by timeout vs insufficient material", "1/2-1/2",
         "time forfeit"},
        // An ending that cannot give the outcome: the outcome is still told.
        {OUTCOME_DRAWN, ENDING_CHECKMATE, "Draw", "1/2-1/2", "normal"},
        {OUTCOME_BLACK_WON, ENDING_REPETITION, "Black wins", "0-1", "normal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resultHeadline(c.outcome, c.ending), c.headline);
        EXPECT_STREQ(pgnResult(c.outcome), c.result) << c.headline;
        EXPECT_STREQ(pgnTermination(c.ending), c.termination) << c.headline;
        // The result text is read back as well, so the three finished results must map both ways
        // without loss.
        GameOutcome back;
        ASSERT_TRUE(outcomeOfPgnResult(c.result, back));
        EXPECT_EQ(back, c.outcome);
    }
    GameOutcome unused;
    // "*" is PGN's mark for a game without a result, so there is no outcome to return.
    EXPECT_FALSE(outcomeOfPgnResult("*", unused));
    EXPECT_EQ(personalResult(OUTCOME_WHITE_WON, WHITE), "You won");
    EXPECT_EQ(personalResult(OUTCOME_WHITE_WON, BLACK), "You lost");
    // A draw has no winner or loser to address, so the personal line is empty.
    EXPECT_EQ(personalResult(OUTCOME_DRAWN, BLACK), "");
}

// Times are cut, not rounded, so the clock does not show more than is left: 61.9 s gives 1:01 and
// 9.96 s gives 0:09.9. Exactly 10 s still has no tenths, negative times show as zero, and minutes
// run on past the hour, so 7205 s is 120:05.
TEST(ClockText, BothClocksCountDownWithTenthsUnderTenSeconds) {
    struct Case {
        double seconds;
        const char* shown;
    } cases[] = {
        {300, "5:00"}, {61.9, "1:01"}, {10, "0:10"}, {9.96, "0:09.9"}, {0.04, "0:00.0"}, {-3, "0:00.0"},
        {3600 * 2 + 5, "120:05"},
    };
    for (const Case& c : cases) EXPECT_EQ(clockTimeText(c.seconds), c.shown) << c.seconds;

    ChessClient client;
    EXPECT_EQ(gameClocksText(client), "") << "no clock frame yet: an untimed game";
    client.hasClock = 1;
    client.clockMillis[WHITE] = 12000;
    client.clockMillis[BLACK] = 65000;
    client.clockRunning = WHITE;
    // The frame came 2.5 s ago: white's clock has run on since, black's stands.
    client.clockStamp = deadlineAfter(getTimeStamp(), -2.55);
    // White has 12 - 2.55 = 9.45 s left, cut to 9.4. The extra 0.05 s lets the test itself take up
    // to 50 ms before the text would drop to 9.3. The brackets mark the running side.
    EXPECT_EQ(gameClocksText(client), "[W 0:09.4] B 1:05");
    EXPECT_TRUE(runningClockUnder(client, 10));
    client.clockRunning = CLOCK_SIDE_NONE;  // the game ended
    // With no side running, the stored 12000 ms is shown as it stands and the time since the stamp
    // is not taken off.
    EXPECT_EQ(gameClocksText(client), "W 0:12 B 1:05");
    EXPECT_FALSE(runningClockUnder(client, 10));
}

// Sets an environment variable for one scope; null unsets it.
class EnvVar {
public:
    // The old value is copied before the variable is changed, because the pointer from getenv may
    // not survive a later setenv or unsetenv.
    EnvVar(const char* name, const char* value) : name(name) {
        const char* old = std::getenv(name);
        had = old != nullptr;
        if (had) saved = old;
        set(value);
    }
    // Puts back the old value, or unsets the variable if there was none, so one test's environment
    // does not leak into the next.
    ~EnvVar() { set(had ? saved.c_str() : nullptr); }
    // A copy would restore the variable a second time, at the end of its own scope.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // Null and empty differ here: an empty string sets the variable to nothing, which the XDG
    // cases below need as a case apart from unset.
    void set(const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name;
    // Tells a variable that was unset from one that was empty, since saved is an empty string in
    // both cases.
    bool had = false;
    std::string saved;
};

// An empty or relative XDG_DATA_HOME counts as unset, and the folder then falls back to
// .local/share under HOME.
TEST(DataDirs, GamesFolderFollowsTheXdgRules) {
    struct Case {
        const char* xdg;  // null: unset
        const char* home;
        const char* games;
    } cases[] = {
        {"/data/me", "/home/me", "/data/me/chess3d/games"},
        {nullptr, "/home/me", "/home/me/.local/share/chess3d/games"},
        {"", "/home/me", "/home/me/.local/share/chess3d/games"},
        {"relative/path", "/home/me", "/home/me/.local/share/chess3d/games"},  // must be absolute
    };
    for (const Case& c : cases) {
        // Both variables are restored at the end of each round, so a case does not see the values
        // of the one before.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(gamesFolder(), c.games) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(DataDirs, MakesEveryMissingFolderAndRefusesAFile) {
    const std::string base = scratchDir() + "dirs";
    std::string error;
    // The test does not make base itself, so this one call has to create it as well as a, b and c
    // below it.
    ASSERT_TRUE(makeFolders(base + "/a/b/c", error)) << error;
    struct stat st;
    ASSERT_EQ(stat((base + "/a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(makeFolders(base + "/a/b/c", error)) << "already there";
    std::ofstream(base + "/file") << "x";
    // A plain file in the middle of the path cannot hold d, and the error must contain the path of
    // that file.
    EXPECT_FALSE(makeFolders(base + "/file/d", error));
    EXPECT_NE(error.find(base + "/file"), std::string::npos) << error;
}

// Lists the names that do not start with a dot, in whatever order readdir gives them. A folder
// that does not exist gives an empty list, so a check for "no file" also passes before the folder
// is made.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The records of one test go to a folder of their own.
class Recording : public ::testing::Test {
protected:
    // Names the folder after the running test, so the file counts in one test do not include
    // another's games. XDG_DATA_HOME must point there before the first record is saved. Only the
    // path is set here; the folder itself is not created.
    void SetUp() override {
        data = scratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        xdg = std::make_unique<EnvVar>("XDG_DATA_HOME", data.c_str());
        games = data + "/chess3d/games";
        ::testing::internal::CaptureStdout();
    }
    // Ends the capture begun in SetUp; gtest allows only one capture of stdout at a time, so the
    // next test could not start its own otherwise.
    void TearDown() override { ::testing::internal::GetCapturedStdout(); }

    // Plays the SAN moves from `start` through the recorder, as client 0's moves arrive.
    static void play(Board& b, Team& toMove, const std::vector<std::string>& sans) {
        // An ASSERT that fails here returns from play() only, and the calling test goes on with
        // the moves made so far.
        for (const std::string& san : sans) {
            BoardMove m;
            std::string error;
            ASSERT_TRUE(fromSan(b, toMove, san, m, error)) << error;
            // recordMove must see the board before the move, from which it writes the move's text,
            // so it comes ahead of movePiece.
            recordMove(b, {{m.fromRow, m.fromCol}, {m.toRow, m.toCol}});
            movePiece(b, m.fromRow, m.fromCol, m.toRow, m.toCol);
            toMove = opponentOf(toMove);
        }
    }

    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
    // read the caller gets the record as the reader left it.
    static GameRecord readBack(const std::string& path) {
        GameRecord game;
        std::string error;
        EXPECT_TRUE(readPgnFile(path, game, error)) << error;
        return game;
    }

    std::string data, games;
    // A pointer because the folder is known only in SetUp. It goes with the fixture, which gtest
    // builds anew for each test, and that restores the variable.
    std::unique_ptr<EnvVar> xdg;
};

// Follows one file through its life: absent after beginRecord, there after the first move, and
// brought up to date by later moves, the result and a take-back. It is read back from disk at
// these stages, not only from memory.
TEST_F(Recording, AGameIsSavedAfterEveryMoveTakeBackAndResult) {
    setRecordSite("local");
    beginRecord("Anna", "Bob");
    EXPECT_TRUE(filesIn(games).empty()) << "no file before the first move";
    Board b;
    initBoard(b);
    Team toMove = WHITE;
    play(b, toMove, {"f3"});
    ASSERT_EQ(filesIn(games).size(), 1u);
    const std::string path = recordPath();
    // rfind with position 0 matches only at the start, so this checks that the path begins with
    // the games folder.
    EXPECT_EQ(path.rfind(games + "/", 0), 0u) << path;
    EXPECT_NE(path.find("_Anna-vs-Bob.pgn"), std::string::npos) << path;
    EXPECT_EQ(readBack(path).moves.size(), 1u);

    play(b, toMove, {"e5", "g4", "Qh4#"});
    EXPECT_EQ(recordedMoves(), (std::vector<std::string>{"f3", "e5", "g4", "Qh4#"}));
    recordResult(OUTCOME_BLACK_WON, ENDING_CHECKMATE, b, toMove);
    GameRecord game = readBack(path);
    EXPECT_EQ(game.moves.size(), 4u);
    EXPECT_EQ(game.result, "0-1");
    EXPECT_EQ(game.termination, "normal");
    EXPECT_EQ(game.white, "Anna");
    EXPECT_EQ(game.black, "Bob");
    EXPECT_EQ(game.site, "local");
    // Compared with the record in memory, so the test does not depend on the day it runs.
    EXPECT_EQ(game.date, currentRecord().date);

    // The seven tags in their order, then Variant and Termination; no set-up.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> tags;
    std::string line;
    while (std::getline(text, line) && !line.empty()) tags.push_back(line.substr(1, line.find(' ') - 1));
    // Variant is there because play() calls recordMove without a rule set; the game recorded with
    // RuleSet::Standard further down has no such tag.
    EXPECT_EQ(tags, (std::vector<std::string>{"Event", "Site", "Date", "Round", "White", "Black", "Result",
                                              "Variant", "Termination"}));

    // A take-back removes the move and the result, on disk too.
    takeBackRecordedMove();
    game = readBack(path);
    EXPECT_EQ(game.moves.size(), 3u);
    EXPECT_EQ(game.result, "*");
    EXPECT_EQ(recordedMoves().size(), 3u);
    EXPECT_EQ(filesIn(games).size(), 1u) << "no temporary file left behind";
}

// Games begun in the same second must still get different file names, or a later one would
// overwrite an earlier one.
TEST_F(Recording, EachGameHasItsOwnFileAndRound) {
    std::vector<int> rounds;
    for (int i = 0; i < 3; ++i) {
        beginRecord("Anna", "Bob");  // all three within the same second, most likely
        Board b;
        initBoard(b);
        Team toMove = WHITE;
        play(b, toMove, {"e4"});
        rounds.push_back(std::stoi(readBack(recordPath()).round));
    }
    EXPECT_EQ(filesIn(games).size(), 3u);
    // Rounds are compared with the first one, since the test does not fix the number the count
    // starts from.
    EXPECT_EQ(rounds[1], rounds[0] + 1);
    EXPECT_EQ(rounds[2], rounds[0] + 2);
}

TEST_F(Recording, AGameFromASetUpPositionKeepsItsStart) {
    beginRecord("Anna", "Bob");
    Board b;
    // Black to move first, in a position that is not the start.
    boardFromText(b, "....k... ........ ........ ........ ........ ........ ....P... ....K...");
    Team toMove = BLACK;
    // Black moves first because toMove says so, and play() then hands the turn to White for e4.
    play(b, toMove, {"Kd7", "e4"});
    const GameRecord game = readBack(recordPath());
    EXPECT_EQ(game.start.toMove, BLACK);
    // The index is row * 8 + column with row 0 as rank 8, so 4 is e8 and 52 = 6 * 8 + 4 is e2.
    EXPECT_EQ(game.start.board[4].kind, KING);
    EXPECT_EQ(game.start.board[52].kind, PAWN);
    EXPECT_EQ(game.moves.size(), 2u);

    // A game that ends before its first move is saved with its position.
    beginRecord("Anna", "Bob");
    // No move came before this, so the start position can only come from the board passed in,
    // which is b as the two moves above left it.
    recordResult(OUTCOME_WHITE_WON, ENDING_RESIGNATION, b, BLACK);
    const GameRecord resigned = readBack(recordPath());
    EXPECT_EQ(resigned.result, "1-0");
    EXPECT_TRUE(resigned.moves.empty());
    EXPECT_EQ(resigned.start.board[11].kind, KING) << "d7, where the black king went";
}

// A standard game as the window sees it: each move arrives as its squares on
// the board before it (a promotion without its piece), the clocks after it.
TEST_F(Recording, AStandardTimedGameIsPlainPgnWithClocksThatPgnExtractReads) {
    // Plays five moves in the order the recorder needs, the clocks first and then the move on the
    // board before it, and checks the record in memory, as PGN text, read back, and through
    // pgn-extract.
    beginRecord("Anna", "Bob");
    // Both values are in milliseconds: 300000 and 3000 become "300+3" in the TimeControl tag,
    // which counts seconds.
    setRecordTimeControl(TimeControl{300000, 3000});
    ChessPosition position;
    std::string error;
    // The FEN grants castling to White only, on both sides, which the check of start.castling
    // below relies on.
    ASSERT_TRUE(parseFen("4k3/1P6/8/8/8/8/4P3/R3K2R w KQ - 0 1", RuleSet::Standard, position, error)) << error;
    const char* const moves[] = {"O-O-O", "Kf8", "b8=N", "Kg7", "e4"};
    uint32_t millis[2] = {300000, 300000};
    for (const char* san : moves) {
        Move m;
        ASSERT_TRUE(fromSan(position, san, m, error)) << san << ": " << error;
        // These are the clocks as the previous move left them, so they belong to that move. In the
        // first round no move has been recorded yet and both stand at five minutes.
        recordClocks(millis);
        // Only the squares are passed, so for b8 the recorder cannot know the piece chosen. The
        // knight first shows on the board handed over with the next move, Kg7.
        recordMove(position.board, {{m.fromRow, m.fromCol}, {m.toRow, m.toCol}}, RuleSet::Standard);
        // Must come before applyMove, while toMove is still the side that moved; after it the
        // second would go to the opponent. The 3 s increment is left out of these numbers.
        millis[position.toMove] -= 1000;  // each move took a second
        ASSERT_TRUE(applyMove(position, m)) << san;
    }
    // The loop hands over a move's clocks only in the round after it, so the last move, e4, needs
    // this extra call.
    recordClocks(millis);
    recordResult(OUTCOME_WHITE_WON, ENDING_TIME, position.board, position.toMove, RuleSet::Standard);
    EXPECT_EQ(recordedMoves(), (std::vector<std::string>{"O-O-O", "Kf8", "b8=N", "Kg7", "e4"}))
        << "the knight chosen replaces the queen a promotion is first taken for";

    std::ifstream in(recordPath());
    std::stringstream text;
    text << in.rdbuf();
    const std::string pgn = text.str();
    EXPECT_EQ(pgn.find("[Variant"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[TimeControl \"300+3\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Termination \"time forfeit\"]"), std::string::npos) << pgn;
    // White starts at 5:00 and loses a second a move: 4:59 after O-O-O and 4:58 after b8=N, with
    // Black at 4:59 after Kf8.
    EXPECT_NE(pgn.find("1. O-O-O {[%clk 0:04:59]} Kf8 {[%clk 0:04:59]} 2. b8=N {[%clk 0:04:58]}"),
              std::string::npos) << pgn;
    const GameRecord game = readBack(recordPath());
    EXPECT_EQ(game.moves.size(), 5u);
    // Taking both black rights from the full set leaves the two white ones, the "KQ" of the FEN.
    EXPECT_EQ(game.start.castling, ALL_CASTLING & ~(BLACK_KING_SIDE | BLACK_QUEEN_SIDE));
    // After three plies White has moved twice and Black once, hence 4:58 and 4:59. At ply 0 no
    // move carries a clock yet, so the text is empty.
    EXPECT_EQ(replayClocksText(game, 3), "  W 4:58  B 4:59");
    EXPECT_EQ(replayClocksText(game, 0), "");

    // Another program's reader takes it without a word of complaint.
    const PgnExtractRun extract = runPgnExtract(recordPath());
    ASSERT_EQ(extract.status, 0) << extract.log;
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(extract.log.find("rror"), std::string::npos) << extract.log;
    EXPECT_NE(extract.output.find("b8=N"), std::string::npos) << extract.output;
}

TEST_F(Recording, AMoveTheShownBoardDoesNotAllowIsLeftOut) {
    beginRecord("Anna", "Bob");
    Board b;
    initBoard(b);
    recordMove(b, {{6, 4}, {3, 4}});  // e2-e5: no pawn goes three squares
    EXPECT_TRUE(recordedMoves().empty());
    // With the move left out the game still has no first move, so no file has been started and
    // there is no path.
    EXPECT_TRUE(recordPath().empty());
}

TEST_F(Recording, AFolderThatCannotBeMadeIsReportedAndPlayGoesOn) {
    // With a plain file at that path, chess3d/games cannot be made below it, and saving fails from
    // the first move on.
    std::ofstream(data) << "a file where the data folder should be";
    beginRecord("Anna", "Bob");
    Board b;
    initBoard(b);
    Team toMove = WHITE;
    ::testing::internal::CaptureStderr();
    play(b, toMove, {"e4", "e5"});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(recordedMoves().size(), 2u) << "the moves are still kept for the move list";
    // Said once for the game, naming the folder.
    EXPECT_NE(err.find("the game record is not saved"), std::string::npos) << err;
    // Searches again from just after the first hit. Two moves were played without a file, so a
    // message for each would be found here.
    EXPECT_EQ(err.find("not saved", err.find("not saved") + 1), std::string::npos) << err;
}

// Parses PGN held in memory; "test.pgn" is only the name handed over with the text. A parse error
// is reported, and the test goes on with whatever was read.
GameRecord gameOf(const std::string& pgn) {
    GameRecord game;
    std::string error;
    EXPECT_TRUE(readPgn(pgn, "test.pgn", game, error)) << error;
    return game;
}

// Builds the seven tags, with the result both in its tag and after the moves. Each extra tag must
// end in a newline, because the one added after them makes the blank line that separates tags from
// moves.
std::string pgnOf(const std::string& result, const std::string& moves, const std::string& extraTags = "") {
    return "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"Anna\"]\n[Black "
           "\"Bob\"]\n[Result \"" +
           result + "\"]\n" + extraTags + "\n" + moves + " " + result + "\n";
}

// The PGN result alone does not say how a game ended, so the ending is worked out. A win without
// mate on the board counts as resignation unless the Termination tag says otherwise, and a draw
// with no other ground as agreement. In the knight game the start position stands for the third
// time after 4... Ng8.
TEST(Replay, EndingIsReadFromTheResultAndTheLastPosition) {
    // Two bare kings with White to move, so the game is already short of mating material when Kb2
    // is played.
    const std::string white8 = "[SetUp \"1\"]\n[FEN \"7k/8/8/8/8/8/8/K7 w - - 0 1\"]\n";
    struct Case {
        std::string pgn;
        bool ended;
        GameOutcome outcome;
        GameEnding ending;
    } cases[] = {
        {pgnOf("0-1", "1. f3 e5 2. g4 Qh4#"), true, OUTCOME_BLACK_WON, ENDING_CHECKMATE},
        {pgnOf("1-0", "1. e4 e5"), true, OUTCOME_WHITE_WON, ENDING_RESIGNATION},
        {pgnOf("1-0", "1. e4", "[Termination \"abandoned\"]\n"), true, OUTCOME_WHITE_WON, ENDING_ABANDONED},
        {pgnOf("1/2-1/2", "1. e4 e5"), true, OUTCOME_DRAWN, ENDING_AGREEMENT},
        {pgnOf("1/2-1/2", "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8"), true, OUTCOME_DRAWN, ENDING_REPETITION},
        {pgnOf("1/2-1/2", "1. Kb2", white8), true, OUTCOME_DRAWN, ENDING_INSUFFICIENT_MATERIAL},
        {pgnOf("*", "1. e4"), false, OUTCOME_DRAWN, ENDING_AGREEMENT},
    };
    ::testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        startReplay(gameOf(c.pgn));
        GameOutcome outcome;
        GameEnding ending;
        ASSERT_EQ(replayEnding(outcome, ending), c.ended) << c.pgn;
        // An unfinished game has no ending to compare, so the outcome and ending in its row are
        // not used.
        if (!c.ended) continue;
        EXPECT_EQ(outcome, c.outcome) << c.pgn;
        EXPECT_EQ(ending, c.ending) << c.pgn;
    }
    ::testing::internal::GetCapturedStdout();
}

// The replay shows itself through the global board and clients[0], so the checks read those after
// each step.
TEST(Replay, StepsStayWithinTheGameAndShowEachPosition) {
    ::testing::internal::CaptureStdout();
    startReplay(gameOf(pgnOf("0-1", "1. f3 e5 2. g4 Qh4#")));
    EXPECT_EQ(replayMoves(), (std::vector<std::string>{"f3", "e5", "g4", "Qh4#"}));
    Board start;
    initBoard(start);
    EXPECT_EQ(std::memcmp(board, start, sizeof(Board)), 0) << "the window opens on the start";
    EXPECT_EQ(replayStatusLine(), "Replay 0/4: Anna vs Bob");

    // A step back from the start is held at ply 0.
    replayStep(-1);
    EXPECT_EQ(replayPly(), 0);
    replayStep(1);
    EXPECT_EQ(replayPly(), 1);
    // Row 5 is rank 3, as 8 - 5 = 3, and column 5 is f.
    EXPECT_EQ(board[5 * 8 + 5].kind, PAWN) << "f3";
    EXPECT_EQ(clients[0].animating, 1) << "a step forward slides its piece";
    EXPECT_EQ(clients[0].animToRow, 5);
    EXPECT_EQ(clients[0].animToCol, 5);

    // A ply beyond the end is held at the last one, 4.
    replayGoTo(99);
    EXPECT_EQ(replayPly(), 4);
    EXPECT_EQ(board[4 * 8 + 7].kind, QUEEN) << "h4";
    EXPECT_EQ(clients[0].animating, 0) << "a jump is not animated";
    // Goes from ply 4 to ply 1 in one call, so the queen's move, g4 and e5 must all be undone
    // while f3 stays.
    replayStep(-3);
    EXPECT_EQ(replayPly(), 1);
    EXPECT_EQ(board[0 * 8 + 3].kind, QUEEN) << "back on d8";
    EXPECT_EQ(board[1 * 8 + 4].kind, PAWN) << "back on e7";
    ::testing::internal::GetCapturedStdout();
}

// A game of another program: castling moves the rook too, en passant removes
// the pawn taken, a promotion shows the new piece, and the ending is read by
// the standard rules.
TEST(Replay, ShowsTheSpecialMovesOfAStandardGame) {
    // Plies count half-moves: 5 is exf6, 9 is gxh8=Q, 14 is Black's O-O-O and 15 is White's O-O.
    // The replay stops at each to look at the squares that a plain move from one square to another
    // would leave wrong.
    startReplay(gameOf(pgnOf("1-0", "1. e4 d5 2. e5 f5 3. exf6 Nc6 4. fxg7 Nf6 5. gxh8=Q Bg4 6. Nf3 Qd6 7. Be2 "
                                    "O-O-O 8. O-O Qxh2+ 9. Kxh2")));
    // Turns a square name into a board index: "f6" is row 8 - 6 = 2 and column 5, so 2 * 8 + 5 =
    // 21. It reads the global board at the time of the call, so replayGoTo must come first.
    const auto at = [](const char* square) { return board[('8' - square[1]) * 8 + (square[0] - 'a')]; };
    replayGoTo(5);
    EXPECT_EQ(at("f6").kind, PAWN);
    EXPECT_EQ(at("f5").kind, EMPTY) << "the pawn taken en passant is gone";
    replayGoTo(9);
    EXPECT_EQ(at("h8").kind, QUEEN);
    EXPECT_EQ(at("h8").team, WHITE);
    replayGoTo(14);
    EXPECT_EQ(at("c8").kind, KING);
    EXPECT_EQ(at("d8").kind, ROOK);
    EXPECT_EQ(at("a8").kind, EMPTY);
    replayGoTo(15);
    EXPECT_EQ(at("g1").kind, KING);
    EXPECT_EQ(at("f1").kind, ROOK);
    EXPECT_EQ(at("h1").kind, EMPTY);
    // The move list counts from 0 and plies from 1, so ply 9 is at index 8.
    EXPECT_EQ(replayMoves()[8], "gxh8=Q");
    EXPECT_EQ(replayMoves()[13], "O-O-O");
    GameOutcome outcome;
    GameEnding ending;
    ASSERT_TRUE(replayEnding(outcome, ending));
    // Kxh2 takes the queen and mates nobody, so the 1-0 counts as a resignation.
    EXPECT_EQ(ending, ENDING_RESIGNATION);
}

// The argument is the time passed in seconds, so the test drives the replay without waiting.
TEST(Replay, AutoplayStepsOnceASecondPausesAndStopsAtTheEnd) {
    ::testing::internal::CaptureStdout();
    startReplay(gameOf(pgnOf("0-1", "1. f3 e5 2. g4 Qh4#")));
    advanceReplayAutoplay(5);
    EXPECT_EQ(replayPly(), 0) << "nothing plays before space";
    toggleReplayAutoplay();
    advanceReplayAutoplay(0.6);
    EXPECT_EQ(replayPly(), 0);
    // The two calls add up to 1.2 s: time is kept between calls, and a move is due once a second
    // has gathered.
    advanceReplayAutoplay(0.6);
    EXPECT_EQ(replayPly(), 1) << "a move after a second";
    toggleReplayAutoplay();
    advanceReplayAutoplay(3);
    EXPECT_EQ(replayPly(), 1) << "paused";
    toggleReplayAutoplay();
    // Three moves remain from ply 1, so ten seconds are more than enough and the extra ones must
    // not run past the end.
    for (int i = 0; i < 10; ++i) advanceReplayAutoplay(1);
    EXPECT_EQ(replayPly(), 4);
    EXPECT_FALSE(replayAutoplaying()) << "stops at the end";
    toggleReplayAutoplay();
    EXPECT_EQ(replayPly(), 0) << "space at the end plays again from the start";
    ::testing::internal::GetCapturedStdout();
}

// The rows that combine options expect an error where the parts are fine alone but clash:
// computer-both with serve, a replay with connect, and a replay with computer-both. What was read
// is still filled in next to the error.
TEST(CommandLine, OptionsAreTakenOutWhereverTheyStand) {
    struct Case {
        std::vector<std::string> words;  // after the program name
        std::vector<std::string> rest;   // left for the play mode
        std::string replay;
        bool computerBoth;
        bool error;
    } cases[] = {
        {{}, {}, "", false, false},
        {{"--computer-both"}, {}, "", true, false},
        {{"--replay", "game.pgn"}, {}, "game.pgn", false, false},
        {{"serve"}, {"serve"}, "", false, false},
        {{"--other"}, {}, "", false, true},  // an unknown option is refused before any window opens
        {{"--rules", "standard", "serve", "--time", "5+3"}, {"serve"}, "", false, false},
        {{"--rules", "chess960"}, {}, "", false, true},
        {{"--time", "5+x"}, {}, "", false, true},
        {{"--time"}, {}, "", false, true},
        {{"--replay"}, {}, "", false, true},
        {{"serve", "--computer-both"}, {"serve"}, "", true, true},
        {{"connect", "10.0.0.5", "--replay", "g.pgn"}, {"connect", "10.0.0.5"}, "g.pgn", false, true},
        {{"--computer-both", "--replay", "g.pgn"}, {}, "g.pgn", true, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"chess"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        // The pointers refer to the strings in words, so that vector must not change while argv is
        // in use. &w[0] gives the writable char* that argv needs.
        for (std::string& w : words) argv.push_back(&w[0]);
        std::string label;
        for (const std::string& w : words) label += w + " ";
        const CommandLine line = readCommandLine(int(argv.size()), argv.data());
        std::vector<std::string> rest;
        // Starts at 1 to pass over the program name, which stays first in args and is checked by
        // itself below.
        for (size_t i = 1; i < line.args.size(); ++i) rest.push_back(line.args[i]);
        EXPECT_EQ(line.args.empty() ? "" : std::string(line.args[0]), "chess") << label;
        EXPECT_EQ(rest, c.rest) << label;
        EXPECT_EQ(line.replayFile, c.replay) << label;
        EXPECT_EQ(line.computerBoth, c.computerBoth) << label;
        // Only whether there is an error is compared, not its wording; the message is printed when
        // the check fails.
        EXPECT_EQ(!line.error.empty(), c.error) << label << line.error;
    }
}

}  // namespace
