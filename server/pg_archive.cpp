#include "server/pg_archive.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "pg/pg_link.h"
#include "server/archive.h"

namespace {

// Servers starting together take turns creating the tables ("C3DG").
constexpr long long SCHEMA_LOCK = 0x43334447;

constexpr const char* GAMES_TABLE =
    "CREATE TABLE IF NOT EXISTS chess_games ("
    " id bigserial PRIMARY KEY,"
    " node text NOT NULL,"
    " white text NOT NULL,"
    " black text NOT NULL,"
    " started timestamptz NOT NULL,"
    " ended timestamptz NOT NULL,"
    " result text NOT NULL,"
    " ending text NOT NULL,"
    " moves integer NOT NULL,"
    " pgn text NOT NULL)";

constexpr const char* INSERT_GAME =
    "INSERT INTO chess_games (node, white, black, started, ended, result, ending, moves, pgn)"
    " VALUES ($1, $2, $3, $4::timestamptz, $5::timestamptz, $6, $7, $8::integer, $9)";
constexpr int INSERT_VALUES = 9;

// A time as the archive keeps it: UTC, ISO 8601, to the second.
std::string isoTime(std::time_t t) {
    tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

bool isPostgresUrl(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::string redactedDatabaseUrl(const std::string& url) {
    std::string out = url;
    // postgresql://user:password@host...
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t at = out.find('@', start);
        const size_t slash = out.find('/', start);
        const size_t colon = out.find(':', start);
        if (at != std::string::npos && (slash == std::string::npos || at < slash) && colon != std::string::npos &&
            colon < at)
            out.replace(colon + 1, at - colon - 1, "***");
    }
    // ...?password=secret&...
    for (size_t at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
        const size_t value = at + std::strlen("password=");
        const size_t end = out.find_first_of("& ", value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    return out;
}

PgArchive::~PgArchive() {
    if (conn_) PQfinish(conn_);
}

bool PgArchive::open(const std::string& url, const std::string& node, const std::string& spoolPath,
                     std::string& error) {
    url_ = url;
    node_ = node;
    spoolPath_ = spoolPath;
    if (!ready(error)) return false;
    return true;
}

bool PgArchive::ready(std::string& error) {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return true;
    if (conn_) PQfinish(conn_);
    conn_ = connectPg(url_);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        error = redactedDatabaseUrl(url_) + ": cannot connect to the game database: " + pgConnectError(conn_);
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        return false;
    }
    // The server's notices ("relation already exists, skipping") are not for the log.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    return createSchema(error);
}

bool PgArchive::createSchema(std::string& error) {
    const std::string lock = "SELECT pg_advisory_xact_lock(" + std::to_string(SCHEMA_LOCK) + ")";
    const char* steps[] = {"BEGIN", lock.c_str(), "CREATE TABLE IF NOT EXISTS chess_schema (version integer NOT NULL)",
                           GAMES_TABLE};
    const auto fail = [&](const std::string& what) {
        error = redactedDatabaseUrl(url_) + ": " + what;
        PgResult(PQexec(conn_, "ROLLBACK"));
        return false;
    };
    for (const char* sql : steps) {
        PgResult r(PQexec(conn_, sql));
        if (!r.ok()) return fail("cannot create the game tables: " + pgFirstLine(PQerrorMessage(conn_)));
    }
    PgResult version(PQexec(conn_, "SELECT max(version) FROM chess_schema"));
    if (!version.ok() || PQntuples(version.get()) != 1)
        return fail("cannot read the schema version: " + pgFirstLine(PQerrorMessage(conn_)));
    if (PQgetisnull(version.get(), 0, 0)) {
        const std::string mark = std::to_string(PG_ARCHIVE_SCHEMA_VERSION);
        const char* params[] = {mark.c_str()};
        PgResult r(PQexecParams(conn_, "INSERT INTO chess_schema (version) VALUES ($1::integer)", 1, nullptr, params,
                                nullptr, nullptr, 0));
        if (!r.ok()) return fail("cannot mark the schema version: " + pgFirstLine(PQerrorMessage(conn_)));
    } else if (std::atoi(PQgetvalue(version.get(), 0, 0)) > PG_ARCHIVE_SCHEMA_VERSION) {
        return fail(std::string("made by a newer chess-server (schema version ") + PQgetvalue(version.get(), 0, 0) +
                    ")");
    }
    PgResult commit(PQexec(conn_, "COMMIT"));
    if (!commit.ok()) return fail("cannot create the game tables: " + pgFirstLine(PQerrorMessage(conn_)));
    return true;
}

bool PgArchive::insert(const std::string* values, std::string& error) {
    const char* params[INSERT_VALUES];
    for (int i = 0; i < INSERT_VALUES; ++i) params[i] = values[i].c_str();
    PgResult r(PQexecParams(conn_, INSERT_GAME, INSERT_VALUES, nullptr, params, nullptr, nullptr, 0));
    if (r.ok()) return true;
    error = redactedDatabaseUrl(url_) + ": " + pgFirstLine(PQerrorMessage(conn_));
    return false;
}

bool PgArchive::add(const ArchivedGame& game, std::string& error) {
    const std::string pgn = archivePgn(game, error);
    if (pgn.empty()) return false;
    if (!ready(error)) return false;
    const std::string values[INSERT_VALUES] = {node_,         game.white,  game.black,
                                               isoTime(game.started), isoTime(game.ended), game.result,
                                               game.ending,   std::to_string(game.moves.size()), pgn};
    return insert(values, error);
}

// The spool's games go in one PostgreSQL transaction and leave the spool
// only after it committed: a crash between the two can at worst leave a game
// in both, never in neither.
bool PgArchive::takeFrom(const std::string& spoolPath, int& moved, std::string& error) {
    moved = 0;
    if (!ready(error)) return false;
    sqlite3* spool = nullptr;
    if (sqlite3_open_v2(spoolPath.c_str(), &spool, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = spoolPath + ": " + sqlite3_errmsg(spool);
        sqlite3_close(spool);
        return false;
    }
    sqlite3_busy_timeout(spool, BUSY_TIMEOUT_MS);
    sqlite3_stmt* select = nullptr;
    bool ok = sqlite3_prepare_v2(spool,
                                 "SELECT id, white, black, started, ended, result, ending, moves, pgn"
                                 " FROM games ORDER BY id",
                                 -1, &select, nullptr) == SQLITE_OK;
    ok = ok && PgResult(PQexec(conn_, "BEGIN")).ok();
    long long lastId = 0;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(select)) == SQLITE_ROW) {
        lastId = sqlite3_column_int64(select, 0);
        std::string values[INSERT_VALUES] = {node_};
        for (int i = 1; i < INSERT_VALUES; ++i) {
            const unsigned char* text = sqlite3_column_text(select, i);
            values[i] = text ? reinterpret_cast<const char*>(text) : "";
        }
        ok = insert(values, error);
        if (ok) ++moved;
    }
    if (ok && rc != SQLITE_DONE) {
        error = spoolPath + ": " + sqlite3_errmsg(spool);
        ok = false;
    }
    sqlite3_finalize(select);
    if (ok && !PgResult(PQexec(conn_, "COMMIT")).ok()) {
        error = redactedDatabaseUrl(url_) + ": " + pgFirstLine(PQerrorMessage(conn_));
        ok = false;
    }
    if (!ok) {
        if (error.empty()) error = spoolPath + ": " + sqlite3_errmsg(spool);
        PgResult(PQexec(conn_, "ROLLBACK"));
        moved = 0;
    } else {
        const std::string done = "DELETE FROM games WHERE id <= " + std::to_string(lastId);
        sqlite3_exec(spool, done.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(spool);
    return ok;
}

// Row by row, so that a large archive is never held in memory whole.
bool PgArchive::exportPgn(std::FILE* out, std::string& error) {
    if (!ready(error)) return false;
    if (!PQsendQuery(conn_, "SELECT pgn FROM chess_games ORDER BY id") || !PQsetSingleRowMode(conn_)) {
        error = redactedDatabaseUrl(url_) + ": " + pgFirstLine(PQerrorMessage(conn_));
        return false;
    }
    bool first = true, ok = true;
    while (PGresult* part = PQgetResult(conn_)) {
        PgResult r(part);
        if (PQresultStatus(part) == PGRES_SINGLE_TUPLE) {
            // Games in one PGN file are separated by an empty line.
            if (!first) std::fputc('\n', out);
            first = false;
            std::fputs(PQgetvalue(part, 0, 0), out);
        } else if (!r.ok() && ok) {
            error = redactedDatabaseUrl(url_) + ": " + pgFirstLine(PQerrorMessage(conn_));
            ok = false;
        }
    }
    return std::fflush(out) == 0 && ok;
}

int PgArchive::count() {
    std::string error;
    if (!ready(error)) return -1;
    PgResult select(PQexec(conn_, "SELECT count(*) FROM chess_games"));
    if (!select.ok() || PQntuples(select.get()) != 1) return -1;
    return std::atoi(PQgetvalue(select.get(), 0, 0));
}
