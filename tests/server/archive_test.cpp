// The archive: finished games as rows, read back from the file, with PGN
// that the game's own reader takes; and files that are not a game database.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>
#include <string>
#include <vector>

#include "record/pgn.h"
#include "server/archive.h"
#include "tests/clock/fake_time.h"
#include "tests/server/public_fixture.h"
#include "tests/support/pgn_extract.h"

namespace {

// Plays short games against a running public server with an archive attached, then opens the
// archive's SQLite file through its own connection to see what was stored. Moves are written as
// coordinate text and turned into wire frames, with row 0 standing for rank 8. The games are
// written on the archive's own thread, so the tests poll the file for an expected row count before
// they tear the server down and read the rows. Other cases hold the write lock during play, run
// the stored PGN through two readers, and offer files that must be refused unchanged.
Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

// The process id keeps test processes running side by side apart. Within one process the same name
// gives the same path again, so tests remove leftovers before they start.
std::string tempPath(const char* name) {
    return testing::TempDir() + name + std::to_string(getpid());
}

// rowsOf fills this by position, so the field order matters: moves stands last here although it is
// column 4 of the query.
struct Row {
    std::string white, black, result, ending, pgn, started, ended;
    int moves;
};

// Uses EXPECT rather than ASSERT because a function that returns a value cannot contain a fatal
// assertion. Opening read-only also means a missing archive is reported, not created.
std::vector<Row> rowsOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::vector<Row> rows;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT white, black, result, ending, moves, pgn, started, ended FROM games ORDER BY id",
                                 -1, &st, nullptr),
              SQLITE_OK);
    // Copies the text at once, because SQLite's pointer is only good until the next step or
    // finalize.
    auto text = [&](int col) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, col))); };
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back({text(0), text(1), text(2), text(3), text(5), text(6), text(7), sqlite3_column_int(st, 4)});
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The number of games in the file, or -1 while it cannot be read.
int gamesIn(const std::string& path) {
    sqlite3* db = nullptr;
    int count = -1;
    // Without the create flag a missing file fails to open, so polling for a spool that does not
    // exist yet cannot create it. A count of 0 means an empty table, which stays distinct from -1.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM games", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    // Reached after a failed open too, since SQLite normally hands back a handle that needs
    // closing even then.
    sqlite3_close(db);
    return count;
}

// Whether the file holds `rows` games within `seconds`.
bool rowsWithin(const std::string& path, int rows, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The count must match exactly: too many rows run into the deadline just as too few do. The
    // file is looked at before the clock, so there is at least one look even with no time allowed.
    while (gamesIn(path) != rows) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int pragma(const std::string& path, const char* name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &st, nullptr);
    const int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// sqlite3_open creates a missing file, which is how the tests below make their databases from a
// single statement.
void exec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

// Plays the moves in turn, starting with `side`, and leaves `side` at whoever moves next so a
// caller can go on from there. Only the last move is expected to carry lastReason: of four moves
// ending in mate, the first three expect -1 and the fourth CH_CHECKMATE. A failed ASSERT leaves
// this function but not the calling test.
void play(Game& g, Team& side, const std::vector<const char*>& moves, int lastReason = -1) {
    for (size_t k = 0; k < moves.size(); ++k) {
        const int seat = side == WHITE ? g.white : 1 - g.white;
        ASSERT_TRUE(g.seat[seat].send(frame(CH_MOVE, mv(moves[k]))));
        expectApplied(g, seat, mv(moves[k]), opponentOf(side), k + 1 == moves.size() ? lastReason : -1);
        side = opponentOf(side);
    }
}

TEST(PublicArchive, FinishedGamesAreRowsWithTheirPgn) {
    const std::string path = tempPath("games.sqlite");
    std::remove(path.c_str());
    {
        // Declared before the server, which keeps a pointer to it, so it is destroyed after the
        // server. Both are gone at the end of the block, before the rows are read.
        Archive archive;
        std::string error;
        ASSERT_TRUE(archive.open(path, error)) << error;
        RunningPublicServer s([](ServerOptions&) {}, &archive);
        PublicGame mate = startPublicGame(s, "ann", "ben");
        // The quote in this name would end an SQL string literal if the name were pasted into a
        // statement.
        PublicGame resigned = startPublicGame(s, "cat", "o'brien \"x\"; DROP TABLE games");
        Team side = WHITE;
        // The shortest mate there is: Black wins on the fourth half-move, hence "0-1" and a move
        // count of 4 below.
        play(mate.g, side, {"f2f3", "e7e5", "g2g4", "d8h4"}, CH_CHECKMATE);
        side = WHITE;
        play(resigned.g, side, {"e2e4"});
        ASSERT_TRUE(resigned.g.blackPeer().send(frame(CH_RESIGN)));
        // Only the resigned game still has a CH_GAME_OVER to read; for the mate's players the next
        // frame is already CH_RESULT.
        for (Peer& p : resigned.g.seat) EXPECT_EQ(p.read().type, CH_GAME_OVER);
        for (Game* g : {&mate.g, &resigned.g})
            for (Peer& p : g->seat) EXPECT_EQ(p.read().type, CH_RESULT);
        for (Peer& p : mate.g.seat) expectPingEcho(p);  // the mate's row is written by now
        for (Peer& p : resigned.g.seat) expectPingEcho(p);
        EXPECT_TRUE(rowsWithin(path, 2, 3.0)) << "written by the archive's thread";
    }
    const std::vector<Row> rows = rowsOf(path);
    ASSERT_EQ(rows.size(), 2u);
    // Rows come in id order and the mate ended before the resignation was sent, so row 0 is the
    // mate.
    EXPECT_EQ(rows[0].result, "0-1");
    EXPECT_EQ(rows[0].ending, "checkmate");
    EXPECT_EQ(rows[0].moves, 4);
    EXPECT_EQ(rows[1].result, "1-0");
    EXPECT_EQ(rows[1].ending, "resignation");
    EXPECT_EQ(rows[1].moves, 1);
    // A name that looks like SQL is kept as it came.
    EXPECT_TRUE(rows[1].white == "o'brien \"x\"; DROP TABLE games" || rows[1].black == "o'brien \"x\"; DROP TABLE games");
    EXPECT_EQ(rows[0].started.size(), 20u) << rows[0].started;  // 2026-12-15T12:00:00Z

    GameRecord game;
    std::string error;
    ASSERT_TRUE(readPgn(rows[0].pgn, "row 1", game, error)) << error << "\n" << rows[0].pgn;
    EXPECT_EQ(game.result, "0-1");
    EXPECT_EQ(game.white, rows[0].white);
    ASSERT_EQ(game.moves.size(), 4u);
    EXPECT_EQ(game.moves[3].toRow, 4);  // Qh4: row 4, column 7
    EXPECT_EQ(game.moves[3].toCol, 7);
    EXPECT_EQ(pragma(path, "application_id"), ARCHIVE_APPLICATION_ID) << "the file is marked as an archive";
    EXPECT_EQ(pragma(path, "user_version"), ARCHIVE_SCHEMA_VERSION);
    std::remove(path.c_str());
}

// A timed game's row: its PGN has the TimeControl tag and after each move
// the mover's time left, increment added, which pgn-extract reads back.
TEST(PublicArchive, ATimedGameKeepsItsControlAndEachMovesClock) {
    const std::string path = tempPath("timed.sqlite");
    std::remove(path.c_str());
    {
        Archive archive;
        std::string error;
        ASSERT_TRUE(archive.open(path, error)) << error;
        FakeTime time;
        // The control is in milliseconds: one minute plus two seconds a move, which the PGN tag
        // gives in seconds as "60+2".
        RunningPublicServer s([](ServerOptions& o) { o.timeControl = {60000, 2000}; }, time, &archive);
        PublicGame pg = startPublicGame(s, "ann", "ben");
        struct Step {
            Millis think;
            const char* move;
        } steps[] = {{3000, "e2e4"}, {5000, "e7e5"}, {12000, "g1f3"}};
        Team side = WHITE;
        for (const Step& step : steps) {
            // Time moves only here, before the move is sent, so the mover is charged exactly the
            // step's thinking time.
            time.advance(step.think);
            const int seat = side == WHITE ? pg.g.white : 1 - pg.g.white;
            ASSERT_TRUE(pg.g.seat[seat].send(frame(CH_MOVE, mv(step.move))));
            // The mover first gets the answer to the move, then both players get the same three
            // frames in this order. Reading them all leaves the next step's reads starting at its
            // own frames.
            expectFrame(pg.g.seat[seat], CH_MOVE, {1}, step.move);
            for (Peer& p : pg.g.seat)
                for (int type : {CH_BOARD_CHANGED, CH_CHANGE_TURN, CH_TIME_REMAINING}) EXPECT_EQ(p.read().type, type);
            side = opponentOf(side);
        }
        ASSERT_TRUE(pg.g.blackPeer().send(frame(CH_RESIGN)));
        EXPECT_TRUE(rowsWithin(path, 1, 3.0)) << "written by the archive's thread";
    }
    const std::vector<Row> rows = rowsOf(path);
    ASSERT_EQ(rows.size(), 1u);
    const std::string& pgn = rows[0].pgn;
    EXPECT_NE(pgn.find("[TimeControl \"60+2\"]"), std::string::npos) << pgn;
    // 60 - 3 + 2 s, 60 - 5 + 2 s, then 59 - 12 + 2 s.
    EXPECT_NE(pgn.find("1. e4 {[%clk 0:00:59]} e5 {[%clk 0:00:57]} 2. Nf3 {[%clk 0:00:49]}"), std::string::npos)
        << pgn;

    const std::string file = tempPath("timed.pgn");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // pgn-extract runs.
    std::ofstream(file) << pgn;
    const PgnExtractRun extract = runPgnExtract(file);
    ASSERT_EQ(extract.status, 0) << extract.log;
    // Matches both "Error" and "error".
    EXPECT_EQ(extract.log.find("rror"), std::string::npos) << extract.log;
    EXPECT_NE(extract.output.find("[%clk 0:00:57]"), std::string::npos) << extract.output;
    EXPECT_NE(extract.output.find("[TimeControl \"60+2\"]"), std::string::npos) << extract.output;
    for (const std::string& f : {path, file, file + ".extract.log", file + ".extract.pgn"}) std::remove(f.c_str());
}

// Another process holds the write lock while games end: play goes on without
// a pause, the games wait in the spool, and reach the archive once the lock is gone.
TEST(PublicArchive, ALockedArchiveFreezesNoGameAndLosesNone) {
    const std::string path = tempPath("locked.sqlite");
    const std::string spool = path + ".spool";
    std::remove(path.c_str());
    // A spool left from an earlier run would upset the exact row count awaited below.
    std::remove(spool.c_str());
    constexpr int GAMES = 3;
    const std::string log = logOf([&] {
        Archive archive;
        std::string error;
        ASSERT_TRUE(archive.open(path, error)) << error;
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
        // IMMEDIATE takes the write lock now; a plain BEGIN would wait until the first write. It
        // comes after archive.open, so opening does not meet the lock.
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        RunningPublicServer s([](ServerOptions&) {}, &archive);
        double slowest = 0;
        for (int k = 0; k < GAMES; ++k) {
            PublicGame pg = startPublicGame(s, "ann" + std::to_string(k), "ben" + std::to_string(k));
            const auto sent = std::chrono::steady_clock::now();
            ASSERT_TRUE(pg.g.seat[0].send(frame(CH_RESIGN)));
            for (Peer& p : pg.g.seat) EXPECT_EQ(p.read().type, CH_GAME_OVER);
            for (Peer& p : pg.g.seat) EXPECT_EQ(p.read().type, CH_RESULT);
            // The echo shows the server still answers after the ending, and its round trip counts
            // towards the time measured.
            for (Peer& p : pg.g.seat) expectPingEcho(p);
            slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
        }
        EXPECT_LT(slowest, 0.1) << "an ending waited for the locked archive";
        EXPECT_TRUE(rowsWithin(spool, GAMES, 3.0)) << "the games wait in the spool";
        // Nothing was written in this transaction; committing it just releases the lock.
        ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(holder);
        EXPECT_TRUE(rowsWithin(path, GAMES, 3.0)) << "the spool reaches the archive";
    });
    // A failed ASSERT inside the lambda leaves only the lambda, so the log can still be shown
    // here.
    if (HasFailure()) std::cerr << log;
    EXPECT_NE(log.find("games wait in " + spool), std::string::npos) << log;
    EXPECT_NE(log.find("the archive can be written again: 3 games from"), std::string::npos) << log;
    EXPECT_NE(access(spool.c_str(), F_OK), 0) << "the emptied spool is removed";
    std::remove(path.c_str());
}

TEST(PublicArchive, RefusesFilesThatAreNotAGameDatabase) {
    const std::string text = tempPath("notes.txt");
    std::ofstream(text) << "these are my notes, not a database\n"
                        << std::string(2000, 'x') << "\n";
    const std::string foreign = tempPath("foreign.sqlite");
    std::remove(foreign.c_str());
    {
        sqlite3* db = nullptr;
        sqlite3_open(foreign.c_str(), &db);
        // The table has the expected name but other columns, so the name alone must not be enough.
        sqlite3_exec(db, "CREATE TABLE games (id INTEGER, score REAL)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const std::string otherTables = tempPath("other.sqlite"), otherProgram = tempPath("program.sqlite");
    std::remove(otherTables.c_str());
    std::remove(otherProgram.c_str());
    exec(otherTables, "CREATE TABLE notes (line TEXT)");
    // Setting the id writes it to the file's header, so this database is marked but has no tables.
    exec(otherProgram, "PRAGMA application_id = 1234");
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {text, "not a game database"},
        {foreign, "not a game database"},
        {otherTables, "holds other tables and no games"},
        {otherProgram, "belongs to another program"},
        {"/nonexistent-folder/games.sqlite", "cannot open or create"},
    };
    for (const auto& c : cases) {
        // A new archive for each case, so no state is carried over from the refusal before.
        Archive archive;
        std::string error;
        EXPECT_FALSE(archive.open(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << "the message names the file: " << error;
    }
    std::ifstream back(text);
    std::string first;
    std::getline(back, first);
    EXPECT_EQ(first, "these are my notes, not a database") << "the file is left as it was";
    // 0 is the value in a file that never set an id; an open that stamped the file before refusing
    // it would show up here.
    EXPECT_EQ(pragma(otherTables, "application_id"), 0) << "the file is left as it was";
    EXPECT_EQ(pragma(otherTables, "journal_mode"), pragma(otherProgram, "journal_mode"));
    std::remove(otherTables.c_str());
    std::remove(otherProgram.c_str());
    std::remove(text.c_str());
    std::remove(foreign.c_str());
}

}  // namespace
