// The archive's reader on PostgreSQL: the table chess_games that every node
// of a cluster writes (server/pg_archive.h), the same columns read as from
// SQLite, times given back as the SQLite archive keeps them (UTC, ISO 8601).
#include <cstdlib>
#include <vector>

#include "pg/pg_link.h"
#include "web/archive_reader.h"
#include "web/archive_rows.h"

namespace {

// Stands in messages where the SQLite reader puts the path, because path_ here is the URL.
constexpr const char* WHERE = "the game database";

// The order matches the SQLite reader's columns, with 7 the moves and 8 the PGN. The quoted T and
// Z are literal letters in the format.
constexpr const char* COLUMNS =
    "id, white, black, to_char(started AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'),"
    " to_char(ended AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), result, ending, moves, pgn";

void readRow(const PgResult& r, int row, GameFacts& g) {
    g.id = std::atol(r.text(row, 0).c_str());
    g.white = r.text(row, 1);
    g.black = r.text(row, 2);
    g.started = r.text(row, 3);
    g.ended = r.text(row, 4);
    g.result = r.text(row, 5);
    g.ending = r.text(row, 6);
    g.running = false;
}

}  // namespace

bool ArchiveReader::openPg(const std::string& url, std::string& error) {
    path_ = url;
    // Set before connecting and kept on failure, so later calls still come here, and query tries
    // to connect again with the URL in path_.
    postgres_ = true;
    pg_ = connectPg(url);
    if (!pg_ || PQstatus(pg_) != CONNECTION_OK) {
        // The message is taken before closePg, which frees the connection it is read from.
        error = std::string(WHERE) + ": the web site cannot connect: " + pgConnectError(pg_);
        closePg();
        return false;
    }
    // Unlike the SQLite probe this one runs on the server, but LIMIT 0 returns no rows; it fails
    // if the table or a column is missing.
    PgResult probe(PQexec(pg_, (std::string("SELECT ") + COLUMNS + " FROM chess_games LIMIT 0").c_str()));
    if (!probe.ok()) {
        error = std::string(WHERE) + ": no game archive in it (" + pgFirstLine(PQerrorMessage(pg_)) + ")";
        closePg();
        return false;
    }
    return true;
}

void ArchiveReader::closePg() {
    if (pg_) PQfinish(pg_);
    // Clearing the pointer makes a second call harmless, as when the destructor runs after a
    // failed openPg.
    pg_ = nullptr;
}

// A query with text parameters; a broken connection is made again once.
static PGresult* query(PGconn*& pg, const std::string& url, const std::string& sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    // These pointers lead into params, which has to stay unchanged until the query has been sent.
    for (const std::string& p : params) values.push_back(p.c_str());
    // The status is what libpq last learned, so a lost server is noticed here on the call after
    // the one that failed.
    if (pg && PQstatus(pg) != CONNECTION_OK) PQreset(pg);
    // pg is a reference to the reader's own pointer, so the new connection is kept for later
    // calls.
    if (!pg) pg = connectPg(url);
    // Null types let the server infer them, null lengths and formats mean text parameters, and the
    // final 0 asks for text results, which the std::atol calls rely on.
    return PQexecParams(pg, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
}

bool ArchiveReader::listPg(const std::string& player, int page, int perPage, ArchivePage& out, std::string& error) {
    // The numbers travel as text, hence the casts. LIKE needs no ESCAPE clause here, since
    // backslash is PostgreSQL's default.
    PgResult r(query(pg_, path_,
                   std::string("SELECT ") + COLUMNS +
                       " FROM chess_games WHERE $1 = '' OR white LIKE $2 OR black LIKE $2"
                       " ORDER BY id DESC LIMIT $3::integer OFFSET $4::bigint",
                   {player, containsPattern(player), std::to_string(perPage + 1),  // one more: is there a next page
                    std::to_string((long long)(page - 1) * perPage)}));
    if (!r.ok()) {
        error = std::string(WHERE) + ": " + pgFirstLine(PQerrorMessage(pg_));
        return false;
    }
    out = {};
    for (int row = 0; row < r.rows(); ++row) {
        // The query asked for perPage + 1 rows; reaching the extra one proves that another page
        // follows, and it is not returned.
        if (int(out.games.size()) == perPage) {
            out.more = true;
            break;
        }
        GameFacts g;
        readRow(r, row, g);
        g.moveCount = std::atol(r.text(row, 7).c_str());
        out.games.push_back(std::move(g));
    }
    return true;
}

bool ArchiveReader::gamePg(long id, GameFacts& facts, std::string& pgn, std::string& error) {
    PgResult r(query(pg_, path_, std::string("SELECT ") + COLUMNS + " FROM chess_games WHERE id = $1::bigint",
                   {std::to_string(id)}));
    if (!r.ok()) {
        error = std::string(WHERE) + ": " + pgFirstLine(PQerrorMessage(pg_));
        return false;
    }
    // error is left alone: ArchiveReader::game cleared it before calling, so it stays empty for a
    // game that does not exist.
    if (r.rows() == 0) return false;
    // Clears whatever the caller's facts held, since readMoves leaves rules and moves untouched
    // when the PGN cannot be read.
    facts = {};
    readRow(r, 0, facts);
    pgn = r.text(0, 8);
    readMoves(id, pgn, facts);
    return true;
}
