#pragma once
// The game archive in a PostgreSQL database, which any number of servers
// write to at once (--db postgresql://...). The same rows as the SQLite
// archive, plus the server (node) that wrote each game.
//
// The tables are created on first use, under a lock that makes servers
// starting together take turns; chess_schema holds the schema's version, so
// that a later version can migrate older databases and an older server
// refuses a newer database. Every value goes as a bound parameter. A
// connection that breaks is opened again on the next write; until then the
// archive writer keeps games in its spool.
//
// The URL may hold a password: messages name the database by
// redactedDatabaseUrl() only.
#include <string>

#include "server/game_archive.h"

typedef struct pg_conn PGconn;

constexpr int PG_ARCHIVE_SCHEMA_VERSION = 1;

// True for the URLs that name a PostgreSQL database rather than an SQLite file.
bool isPostgresUrl(const std::string& database);
// The URL with its password (in the user part or as password=) replaced by "***".
std::string redactedDatabaseUrl(const std::string& url);

class PgArchive : public GameArchive {
public:
    PgArchive() = default;
    ~PgArchive() override;
    PgArchive(const PgArchive&) = delete;
    PgArchive& operator=(const PgArchive&) = delete;

    // Connects and creates the tables if needed; `node` names this server in
    // its rows, `spoolPath` is the local file for games while the database is
    // away. False with a message (no password in it).
    bool open(const std::string& url, const std::string& node, const std::string& spoolPath, std::string& error);

    bool add(const ArchivedGame& game, std::string& error) override;
    bool takeFrom(const std::string& spoolPath, int& moved, std::string& error) override;
    bool exportPgn(std::FILE* out, std::string& error) override;
    std::string spoolPath() const override { return spoolPath_; }
    // The number of games in the database; -1 when it cannot be read.
    int count();

private:
    // A working connection with the tables in place, or false with a message.
    bool ready(std::string& error);
    bool createSchema(std::string& error);
    bool insert(const std::string* values, std::string& error);

    PGconn* conn_ = nullptr;
    std::string url_, node_, spoolPath_;
};
