#pragma once
// The PostgreSQL game database as the server's archive writes it and the web
// site reads it: one way to connect, results that clear themselves, and
// libpq's messages cut to a line for the log.
#include <libpq-fe.h>

#include <string>

// A database that does not answer a connection in this time is taken as down.
constexpr const char* PG_CONNECT_TIMEOUT_SECONDS = "5";

// A connection to `url` (a postgresql:// URL), made or failed: the caller
// checks PQstatus and finishes it either way. Null only when out of memory.
PGconn* connectPg(const std::string& url);

// The first line of libpq's message (it may span lines).
std::string pgFirstLine(const char* message);
// Why `conn` (null: out of memory) could not connect.
std::string pgConnectError(const PGconn* conn);

// A result that clears itself.
class PgResult {
public:
    explicit PgResult(PGresult* r) : r_(r) {}
    ~PgResult() { PQclear(r_); }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PGresult* get() const { return r_; }
    // A command or a query that succeeded.
    bool ok() const {
        const ExecStatusType s = PQresultStatus(r_);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(r_); }
    std::string text(int row, int column) const { return PQgetvalue(r_, row, column); }

private:
    PGresult* r_;
};
