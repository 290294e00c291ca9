// The archive in PostgreSQL, against a private server: a game's row and its
// PGN read back, the schema's version, two servers sharing one database, a
// database that goes down and comes back, and no password in any message.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "record/pgn.h"
#include "server/archive.h"
#include "server/archive_writer.h"
#include "server/pg_archive.h"
#include "tests/server/public_fixture.h"
#include "tests/support/services.h"
#include "web/archive_reader.h"

namespace {

Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

// The rows of a query as text, row by row; empty when it fails.
std::vector<std::vector<std::string>> query(const std::string& url, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    PGconn* conn = PQconnectdb(url.c_str());
    PGresult* r = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql.c_str()) : nullptr;
    EXPECT_TRUE(r && (PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK))
        << sql << ": " << PQerrorMessage(conn);
    for (int row = 0; r && row < PQntuples(r); ++row) {
        rows.emplace_back();
        for (int col = 0; col < PQnfields(r); ++col) rows.back().push_back(PQgetvalue(r, row, col));
    }
    PQclear(r);
    PQfinish(conn);
    return rows;
}

// A new empty database on the test's PostgreSQL, for one test.
std::string freshDatabase(const std::string& name) {
    PostgresService& pg = sharedPostgres();
    query(pg.url(), "DROP DATABASE IF EXISTS " + name);
    query(pg.url(), "CREATE DATABASE " + name);
    const std::string url = pg.url();
    return url.substr(0, url.rfind('/') + 1) + name;
}

int gamesIn(const std::string& url) {
    PGconn* conn = PQconnectdb((url + "?connect_timeout=1").c_str());
    PGresult* r = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, "SELECT count(*) FROM chess_games") : nullptr;
    const int n = r && PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    PQfinish(conn);
    return n;
}

bool gamesWithin(const std::string& url, int games, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (gamesIn(url) != games) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

ArchivedGame sampleGame(const std::string& white) {
    ArchivedGame g;
    g.number = 7;
    g.white = white;
    g.black = "ben";
    g.started = 1700000000;
    g.ended = 1700000060;
    g.result = "1-0";
    g.ending = "resignation";
    g.moves = {{6, 4, 4, 4}};  // e4
    return g;
}

std::string spoolFile(const char* name) { return testing::TempDir() + name + std::to_string(getpid()) + ".spool"; }

TEST(PgArchive, AFinishedGameIsARowWithItsPgnReadBackByTheProgram) {
    const std::string url = freshDatabase("finished");
    const std::string sqlName = "o'brien\"; DROP TABLE chess_games; --";
    {
        PgArchive archive;
        std::string error;
        ASSERT_TRUE(archive.open(url, "node-a", spoolFile("finished"), error)) << error;
        RunningPublicServer s([](ServerOptions&) {}, &archive);
        PublicGame mate = startPublicGame(s, "ann", sqlName);
        Team side = WHITE;
        for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
            const int seat = side == WHITE ? mate.g.white : 1 - mate.g.white;
            ASSERT_TRUE(mate.g.seat[seat].send(frame(CH_MOVE, mv(m))));
            expectApplied(mate.g, seat, mv(m), opponentOf(side), std::string(m) == "d8h4" ? CH_CHECKMATE : -1);
            side = opponentOf(side);
        }
        EXPECT_TRUE(gamesWithin(url, 1, 5.0)) << "written by the archive's thread";
    }
    const auto rows = query(url, "SELECT node, white, black, result, ending, moves, pgn FROM chess_games");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "node-a");
    EXPECT_TRUE(rows[0][1] == sqlName || rows[0][2] == sqlName) << "a name that looks like SQL is kept as it came";
    EXPECT_EQ(rows[0][3], "0-1");
    EXPECT_EQ(rows[0][4], "checkmate");
    EXPECT_EQ(rows[0][5], "4");
    GameRecord game;
    std::string error;
    ASSERT_TRUE(readPgn(rows[0][6], "row 1", game, error)) << error;
    EXPECT_EQ(game.moves.size(), 4u);
    EXPECT_EQ(query(url, "SELECT version FROM chess_schema"), (std::vector<std::vector<std::string>>{{"1"}}));

    // chess-server --export-pgn reads the same database.
    std::string exported;
    if (FILE* p = popen((std::string(CHESS_SERVER_PATH) + " --db " + url + " --export-pgn").c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) exported.append(buf, n);
        EXPECT_EQ(pclose(p), 0);
    }
    EXPECT_EQ(exported, rows[0][6]);
}

TEST(PgArchive, TwoServersShareOneDatabaseAndTheSchemaIsMadeOnce) {
    const std::string url = freshDatabase("shared");
    PgArchive a, b;
    std::string errorA, errorB;
    bool openedA = false, openedB = false;
    // Both create the tables at the same moment: the schema lock makes them take turns.
    std::thread first([&] { openedA = a.open(url, "node-a", spoolFile("shared-a"), errorA); });
    std::thread second([&] { openedB = b.open(url, "node-b", spoolFile("shared-b"), errorB); });
    first.join();
    second.join();
    ASSERT_TRUE(openedA) << errorA;
    ASSERT_TRUE(openedB) << errorB;
    std::string error;
    ASSERT_TRUE(a.add(sampleGame("ann"), error)) << error;
    ASSERT_TRUE(b.add(sampleGame("cat"), error)) << error;
    ASSERT_TRUE(a.add(sampleGame("dan"), error)) << error;
    EXPECT_EQ(query(url, "SELECT node, white FROM chess_games ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"node-a", "ann"}, {"node-b", "cat"}, {"node-a", "dan"}}));
    EXPECT_EQ(b.count(), 3);
    EXPECT_EQ(query(url, "SELECT count(*) FROM chess_schema"), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(query(url, "SELECT started FROM chess_games LIMIT 1")[0][0].substr(0, 10), "2023-11-14");
}

TEST(PgArchive, TheWebSiteReadsTheGamesOfEveryNode) {
    const std::string url = freshDatabase("web");
    PgArchive a, b;
    std::string error;
    ASSERT_TRUE(a.open(url, "node-a", spoolFile("web-a"), error)) << error;
    ASSERT_TRUE(b.open(url, "node-b", spoolFile("web-b"), error)) << error;
    ASSERT_TRUE(a.add(sampleGame("ann"), error)) << error;
    ASSERT_TRUE(b.add(sampleGame("cat"), error)) << error;
    ASSERT_TRUE(a.add(sampleGame("dan"), error)) << error;

    ArchiveReader reader;
    ASSERT_TRUE(reader.open(url, error)) << error;
    ArchivePage page;
    ASSERT_TRUE(reader.list("", 1, 2, page, error)) << error;
    ASSERT_EQ(page.games.size(), 2u);
    EXPECT_EQ(page.games[0].white, "dan") << "newest first";
    EXPECT_EQ(page.games[1].white, "cat");
    EXPECT_TRUE(page.more);
    EXPECT_EQ(page.games[0].moveCount, 1);
    EXPECT_EQ(page.games[0].started, "2023-11-14T22:13:20Z") << "as the SQLite archive gives it";
    ASSERT_TRUE(reader.list("an", 1, 10, page, error)) << error;  // "ann" and "dan"; "cat" plays "ben"
    ASSERT_EQ(page.games.size(), 2u);
    EXPECT_FALSE(page.more);
    const long annId = page.games[1].id;
    ASSERT_TRUE(reader.list("%", 1, 10, page, error)) << error;
    EXPECT_TRUE(page.games.empty()) << "a wildcard is taken as the character";

    GameFacts facts;
    std::string pgn;
    ASSERT_TRUE(reader.game(annId, facts, pgn, error)) << error;
    EXPECT_EQ(facts.white, "ann");
    EXPECT_EQ(facts.moves.size(), 1u) << "read back from its PGN";
    EXPECT_FALSE(pgn.empty());
    EXPECT_FALSE(reader.game(999, facts, pgn, error));
    EXPECT_TRUE(error.empty()) << "no such game is not a failure: " << error;

    ArchiveReader nowhere;
    const std::string secret = "postgresql://chess:secret@127.0.0.1:" + std::to_string(freePort()) + "/postgres";
    EXPECT_FALSE(nowhere.open(secret, error));
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

TEST(PgArchive, ADatabaseOfANewerSchemaIsRefused) {
    const std::string url = freshDatabase("newer");
    query(url, "CREATE TABLE chess_schema (version integer NOT NULL); INSERT INTO chess_schema VALUES (2)");
    PgArchive archive;
    std::string error;
    EXPECT_FALSE(archive.open(url, "node-a", spoolFile("newer"), error));
    EXPECT_NE(error.find("made by a newer chess-server (schema version 2)"), std::string::npos) << error;
}

TEST(PgArchive, ADatabaseThatIsDownKeepsGamesInTheSpoolUntilItIsBack) {
    const std::string url = freshDatabase("outage");
    const std::string spool = spoolFile("outage");
    std::remove(spool.c_str());
    PgArchive archive;
    std::string error;
    ASSERT_TRUE(archive.open(url, "node-a", spool, error)) << error;
    ArchiveWriter writer(archive);
    writer.submit(sampleGame("ann"));
    ASSERT_TRUE(gamesWithin(url, 1, 5.0));

    PostgresService& pg = sharedPostgres();
    pg.stop();
    writer.submit(sampleGame("ben"));
    writer.submit(sampleGame("cat"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (access(spool.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(access(spool.c_str(), F_OK), 0) << "the games wait in the spool";
    ASSERT_TRUE(pg.start(error)) << error;
    EXPECT_TRUE(gamesWithin(url, 3, 10.0)) << "the spool is moved once the database is back";
    writer.stop();
    EXPECT_NE(access(spool.c_str(), F_OK), 0) << "an emptied spool is removed";
    EXPECT_EQ(query(url, "SELECT white FROM chess_games ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"ann"}, {"ben"}, {"cat"}}));
}

TEST(PgArchive, PasswordsNeverAppearInMessages) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"postgresql://chess:s3cret@db.example:5432/games", "postgresql://chess:***@db.example:5432/games"},
        {"postgres://chess@db/games?password=s3cret&sslmode=off", "postgres://chess@db/games?password=***&sslmode=off"},
        {"postgresql://chess@db/games", "postgresql://chess@db/games"},
        {"postgresql://db:5432/games", "postgresql://db:5432/games"},
        {"postgresql://u:p%40ss@db/g?password=x", "postgresql://u:***@db/g?password=***"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactedDatabaseUrl(c.url), c.shown) << c.url;

    // Nothing listens on this port: the message names the database, not the password.
    const std::string url = "postgresql://chess:s3cret@127.0.0.1:" + std::to_string(freePort()) + "/none";
    PgArchive archive;
    std::string error;
    EXPECT_FALSE(archive.open(url, "node-a", spoolFile("password"), error));
    EXPECT_NE(error.find("cannot connect to the game database"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

TEST(PgArchive, TheCommandLineTellsSqliteFilesFromPostgresUrls) {
    for (const char* db : {"postgresql://h/d", "postgres://h/d"}) EXPECT_TRUE(isPostgresUrl(db)) << db;
    for (const char* db : {"games.sqlite", "./postgresql://x", "postgresql:/x"}) EXPECT_FALSE(isPostgresUrl(db)) << db;
}

}  // namespace
