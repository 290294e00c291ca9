// Request targets and JSON strings: what the site takes, what it refuses.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

#include "web/archive_reader.h"
#include "web/game_json.h"
#include "web/live_games.h"
#include "web/request_target.h"

namespace {

// Path and player are compared only for accepted targets, so the refused rows leave both empty.
// The cases cover one decoding pass: %31 becomes '1' in a path, %3C becomes '<' in the query, and
// a parameter splits at its first '=', so "player=x=y" gives "x=y".
TEST(RequestTarget, SplitsAndDecodes) {
    struct Case {
        const char* target;
        bool ok;
        const char* path;
        const char* player;  // the decoded "player" parameter, if any
    } cases[] = {
        {"/", true, "/", ""},
        {"/archive?player=ann+lee&page=2", true, "/archive", "ann lee"},
        {"/archive?player=%3Cb%3E&player=bo", true, "/archive", "bo"},  // the last one wins
        {"/archive?&&player=x=y", true, "/archive", "x=y"},
        {"/game/%31", true, "/game/1", ""},
        {"/a+b", true, "/a+b", ""},                // '+' is a space only in the query
        {"", false, "", ""},
        {"game/1", false, "", ""},                 // no leading '/'
        {"http://host/", false, "", ""},
        {"/game/%2", false, "", ""},               // cut escape
        {"/game/%zz", false, "", ""},
        {"/a%00b", false, "", ""},                 // NUL
        {"/archive?player=%G0", false, "", ""},
    };
    for (const Case& c : cases) {
        // A fresh target for each row keeps the query of one case from leaking into the next.
        RequestTarget t;
        EXPECT_EQ(parseTarget(c.target, t), c.ok) << c.target;
        if (!c.ok) continue;
        EXPECT_EQ(t.path, c.path) << c.target;
        const auto p = t.query.find("player");
        // An absent parameter reads as "", the same as an empty one, so these rows cannot tell the
        // two apart.
        EXPECT_EQ(p == t.query.end() ? "" : p->second, c.player) << c.target;
    }
    RequestTarget t;
    // All 3001 characters are acceptable in a path, so length is the only ground for refusing this
    // target.
    EXPECT_FALSE(parseTarget("/" + std::string(3000, 'a'), t));
}

TEST(RequestTarget, GameNumbersArePlainPositiveDigits) {
    // A refusal is -1, which no accepted number can equal. Leading zeros, signs and trailing
    // letters are refused as well as values out of range.
    const std::pair<const char*, long> cases[] = {{"1", 1},   {"2147483647", 2147483647}, {"2147483648", -1},
                                                  {"0", -1},  {"07", -1},  {"-3", -1},  {"+3", -1},
                                                  {"3x", -1}, {"", -1},    {"999999999999999", -1}};
    // The second argument is the largest value still accepted: 2147483647 passes and 2147483648
    // gives -1.
    for (const auto& c : cases) EXPECT_EQ(positiveNumber(c.first, 2147483647), c.second) << c.first;
}

TEST(GameJson, StringsAreSafeInsideAPage) {
    const std::pair<std::string, std::string> cases[] = {
        {"ann", "\"ann\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"</script><b>&", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\""},
        {"tab\there\n", "\"tab\\u0009here\\u000a\""},
        {"caf\xc3\xa9 \xe2\x99\x9e", "\"caf\xc3\xa9 \xe2\x99\x9e\""},  // UTF-8 kept
        {"bad\xff\xc3", "\"bad\\ufffd\\ufffd\""},                       // not UTF-8: replaced
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.first), c.second) << c.first;
}

TEST(GameJson, GivesMovesInUciAndSanAndThePositionInFen) {
    // A move is from-row, from-column, to-row, to-column, with row 0 as rank 8 and column 0 as
    // file a. So {6, 4, 4, 4} starts on file e, rank 8 - 6 = 2, and reads "e2e4".
    GameFacts g;
    g.id = 4;
    g.white = "ann";
    g.black = "bob";
    g.running = true;
    g.secondsPerMove = 60;
    g.moveTimeLeft = 41.0;
    g.moves = {{6, 4, 4, 4}, {1, 3, 3, 3}, {4, 4, 3, 3}};  // e4 d5 exd5
    const std::string json = gameJson(g);
    EXPECT_NE(json.find("\"moves\":[\"e2e4\",\"d7d5\",\"e4d5\"],\"san\":[\"e4\",\"d5\",\"exd5\"]"), std::string::npos)
        << json;
    // The rules are left at their default here, and the FEN gives "-" for castling although no
    // king or rook has moved; the standard games below start with KQkq. The capture on d5 puts the
    // half-move count at 0.
    EXPECT_NE(json.find("\"fen\":\"rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b - - 0 2\""), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"time_control\":{\"seconds_per_move\":60.0},\"clocks\":null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"move_time_left\":41.0"), std::string::npos) << json;

    // Three plies are played, so Black is to move and the rook on a8 is Black's own; only the pawn
    // on a7 stands in its way to a3.
    g.moves.push_back({0, 0, 5, 0});  // a rook through its own pawn: a damaged record
    const std::string damaged = gameJson(g);
    // The number in the error counts plies from 1, and the moves before the illegal one still
    // appear in "san".
    EXPECT_NE(damaged.find("\"error\":\"move 4 is not legal\""), std::string::npos) << damaged;
    EXPECT_NE(damaged.find("\"san\":[\"e4\",\"d5\",\"exd5\"]"), std::string::npos) << damaged;
}

// A standard game with en passant, a promotion with check, and castling,
// cut after a number of plies; the last case drops the promotion piece.
TEST(GameJson, ReplaysStandardGamesByTheirRules) {
    // Each full row is a White move and Black's answer, so the first nine plies end with the
    // promotion. A fifth value names the promotion piece. The en passant capture goes from e5 to
    // the empty d6, while the pawn it takes stands on d5.
    const std::vector<BoardMove> game = {
        {6, 4, 4, 4}, {0, 6, 2, 5},         // e4 Nf6
        {4, 4, 3, 4}, {1, 3, 3, 3},         // e5 d5
        {3, 4, 2, 3}, {1, 4, 2, 4},         // exd6 (en passant) e6
        {2, 3, 1, 2}, {0, 1, 2, 2},         // dxc7 Nc6
        {1, 2, 0, 3, QUEEN}, {0, 4, 0, 3},  // cxd8=Q+ Kxd8
        {7, 6, 5, 5}, {0, 5, 2, 3},         // Nf3 Bd6
        {7, 5, 6, 4}, {0, 3, 1, 4},         // Be2 Ke7
        {7, 4, 7, 6},                       // O-O
    };
    struct Case {
        size_t plies;
        bool dropPromotion;
        // A fragment looked for in the JSON, so one position can have several rows, each checking
        // another field. For 15 plies the FEN ends in "5 8": five plies since Kxd8, the last
        // capture, and Black still to answer in move 8.
        const char* expected;
    } cases[] = {
        {4, false, "\"fen\":\"rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3\""},
        {5, false, "\"moves\":[\"e2e4\",\"g8f6\",\"e4e5\",\"d7d5\",\"e5d6\"],\"san\":[\"e4\",\"Nf6\",\"e5\",\"d5\",\"exd6\"]"},
        {5, false, "\"fen\":\"rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3\""},
        {9, false, "\"moves\":[\"e2e4\",\"g8f6\",\"e4e5\",\"d7d5\",\"e5d6\",\"e7e6\",\"d6c7\",\"b8c6\",\"c7d8q\"]"},
        {9, false, "\"fen\":\"r1bQkb1r/pp3ppp/2n1pn2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 5\""},
        {15, false, "\"san\":[\"e4\",\"Nf6\",\"e5\",\"d5\",\"exd6\",\"e6\",\"dxc7\",\"Nc6\",\"cxd8=Q+\",\"Kxd8\",\"Nf3\",\"Bd6\",\"Be2\",\"Ke7\",\"O-O\"]"},
        {15, false, "\"fen\":\"r1b4r/pp2kppp/2nbpn2/8/8/5N2/PPPPBPPP/RNBQ1RK1 b - - 5 8\""},
        {9, true, "\"error\":\"move 9 is not legal\""},
    };
    for (const Case& c : cases) {
        GameFacts g;
        g.rules = "standard";
        // The number of plies must not exceed the 15 moves of the game, or the range would run
        // past its end.
        g.moves.assign(game.begin(), game.begin() + c.plies);
        // This needs a row of nine plies, where the last move is c7d8. Without its piece the pawn
        // would reach the last rank unpromoted, and the replay reports move 9.
        if (c.dropPromotion) g.moves.back().promotion = EMPTY;
        const std::string json = gameJson(g);
        EXPECT_NE(json.find(c.expected), std::string::npos) << c.plies << " plies: " << json;
        EXPECT_NE(json.find("\"rules\":\"standard\""), std::string::npos) << json;
    }
    // The summary must also carry the promotion letter, the final "q" in c7d8q.
    GameFacts last;
    last.rules = "standard";
    last.moves.assign(game.begin(), game.begin() + 9);
    EXPECT_NE(gameSummaryJson(last).find("\"last_move\":\"c7d8q\""), std::string::npos) << gameSummaryJson(last);
}

// The clocks of a timed game as published, and as they stand a moment later.
TEST(GameJson, GivesATimedGamesClocksCountingDownTheRunningSide) {
    // Time left is in milliseconds, but clocksAt and the time passed to factsOf are in seconds.
    LiveGame live;
    live.number = 7;
    live.timeControl = {300000, 2000};
    live.whiteLeft = 61000;
    live.blackLeft = 9500;
    live.clockRunning = RUNNING_BLACK;
    live.clocksAt = 100.0;
    // 1.25 s have passed since clocksAt, so Black's 9500 ms become 9500 - 1250 = 8250, while
    // White's clock keeps its 61000.
    const std::string json = gameJson(LiveGames::factsOf(live, 101.25));
    EXPECT_NE(json.find("\"time_control\":{\"base_ms\":300000,\"increment_ms\":2000},"
                        "\"clocks\":{\"white_ms\":61000,\"black_ms\":8250,\"running\":\"black\"}"),
              std::string::npos)
        << json;

    // clockRunning still names Black and 100 s have passed, yet the published 9500 comes back
    // whole and "running" is null: the ended game overrides the running side.
    live.running = false;  // an ended game's clocks stand still
    const std::string ended = gameJson(LiveGames::factsOf(live, 200.0));
    EXPECT_NE(ended.find("\"clocks\":{\"white_ms\":61000,\"black_ms\":9500,\"running\":null}"), std::string::npos)
        << ended;

    // 900 s have passed since clocksAt, far more than White's 61 s, so the subtraction has to stop
    // at 0.
    live.clockRunning = RUNNING_WHITE;  // never below zero
    live.running = true;
    const std::string fallen = gameJson(LiveGames::factsOf(live, 1000.0));
    EXPECT_NE(fallen.find("\"white_ms\":0,"), std::string::npos) << fallen;
}

// An archived standard game (plain PGN) comes back with its rules, so that
// its castling replays.
TEST(ArchiveReader, ReadsAStandardGameByItsRules) {
    // The process number keeps test programs running at the same time off each other's file.
    const std::string path = testing::TempDir() + "web_archive_" + std::to_string(getpid()) + ".db";
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The table is written in plain SQL, so the reader is tested without the server's archive
    // code. The 7 in the moves column counts plies: three full moves and White's castling.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE games (id INTEGER PRIMARY KEY, white TEXT, black TEXT, started TEXT,"
                           " ended TEXT, result TEXT, ending TEXT, moves INTEGER, pgn TEXT);"
                           "INSERT INTO games VALUES (1, 'ann', 'bob', '', '', '*', '', 7,"
                           " '[White \"ann\"]\n[Black \"bob\"]\n[Result \"*\"]\n\n"
                           "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. O-O *\n');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the reader opens the same file by its path.
    sqlite3_close(db);
    ArchiveReader reader;
    std::string error, pgn;
    ASSERT_TRUE(reader.open(path, error)) << error;
    GameFacts facts;
    ASSERT_TRUE(reader.game(1, facts, pgn, error)) << error;
    const std::string json = gameJson(facts);
    EXPECT_NE(json.find("\"rules\":\"standard\""), std::string::npos) << json;
    // The bracket right after e1g1 shows that castling is the last move of the list.
    EXPECT_NE(json.find("\"e1g1\"],\"san\":"), std::string::npos) << json;
    // An illegal move would add an "error" key, so its absence means that all seven plies
    // replayed.
    EXPECT_EQ(json.find("\"error\""), std::string::npos) << json;
    std::remove(path.c_str());
}

}  // namespace
