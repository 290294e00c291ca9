/*
 * Answers for pages of games and single games from a SQLite file opened read-only, or hands the
 * call to the PostgreSQL methods when open was given such a URL. open has to succeed before SQLite
 * can be queried, since it sets the connection that list and game use. Both build a
 * self-finalizing statement and let readRow copy the common columns; a single game then also has
 * its moves parsed from the PGN. The name pattern and the PGN step serve both databases.
 */
#include "web/archive_reader.h"

#include <sqlite3.h>

#include "record/pgn.h"
#include "web/archive_rows.h"

namespace {

// A prepared statement that finalizes itself.
class Query {
public:
    // A failed prepare leaves stmt_ null, which ok() reports; the reason is then in sqlite3_errmsg
    // of the connection.
    Query(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() { return stmt_; }
    std::string text(int column) {
        const unsigned char* t = sqlite3_column_text(stmt_, column);
        // A NULL column comes back as a null pointer and is read as an empty string.
        return t ? reinterpret_cast<const char*>(t) : "";
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

void readRow(Query& q, GameFacts& g) {
    g.id = sqlite3_column_int64(q.get(), 0);
    g.white = q.text(1);
    g.black = q.text(2);
    g.started = q.text(3);
    g.ended = q.text(4);
    g.result = q.text(5);
    g.ending = q.text(6);
    g.running = false;
}

// readRow and its callers read by position, so the order is fixed: 0 to 6 for readRow, 7 the
// moves, 8 the PGN.
constexpr const char* COLUMNS = "id, white, black, started, ended, result, ending, moves, pgn";

}  // namespace

ArchiveReader::~ArchiveReader() {
    if (db_) sqlite3_close(db_);
    closePg();
}

bool ArchiveReader::open(const std::string& path, std::string& error) {
    if (path.rfind("postgresql://", 0) == 0 || path.rfind("postgres://", 0) == 0) return openPg(path, error);
    path_ = path;
    // SQLite usually hands back a handle even when opening fails; it stays in db_ for the
    // destructor to close.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        error = path + ": cannot read the game database: " + sqlite3_errstr(rc);
        return false;
    }
    // Waits up to a second for a lock before a query fails as busy.
    sqlite3_busy_timeout(db_, 1000);
    // Preparing is enough to check that the table and all the columns exist; the statement is
    // never stepped.
    Query probe(db_, (std::string("SELECT ") + COLUMNS + " FROM games LIMIT 0").c_str());
    if (!probe.ok()) {
        error = path + ": not a game database (" + sqlite3_errmsg(db_) + ")";
        return false;
    }
    return true;
}

bool ArchiveReader::list(const std::string& player, int page, int perPage, ArchivePage& out, std::string& error) {
    if (postgres_) return listPg(player, page, perPage, out, error);
    Query q(db_, (std::string("SELECT ") + COLUMNS +
                  " FROM games WHERE ?1 = '' OR white LIKE ?2 ESCAPE '\\' OR black LIKE ?2 ESCAPE '\\'"
                  " ORDER BY id DESC LIMIT ?3 OFFSET ?4")
                     .c_str());
    if (!q.ok()) {
        error = path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    const std::string pattern = containsPattern(player);
    sqlite3_bind_text(q.get(), 1, player.data(), int(player.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(q.get(), 2, pattern.data(), int(pattern.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(q.get(), 3, perPage + 1);  // one more tells whether a next page exists
    // Widened before multiplying, so a high page number does not overflow an int. Page 3 of 20
    // skips 40 rows.
    sqlite3_bind_int64(q.get(), 4, sqlite3_int64(page - 1) * perPage);
    out = {};
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        if (int(out.games.size()) == perPage) {
            out.more = true;
            break;
        }
        GameFacts g;
        readRow(q, g);
        // The moves themselves are not needed in a list: only how many.
        g.moveCount = sqlite3_column_int(q.get(), 7);
        out.games.push_back(std::move(g));
    }
    // Leaving the loop at the extra row keeps rc at SQLITE_ROW, so that counts as success too.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        error = path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool ArchiveReader::game(long id, GameFacts& facts, std::string& pgn, std::string& error) {
    error.clear();
    if (postgres_) return gamePg(id, facts, pgn, error);
    Query q(db_, (std::string("SELECT ") + COLUMNS + " FROM games WHERE id = ?1").c_str());
    if (!q.ok()) {
        error = path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    sqlite3_bind_int64(q.get(), 1, id);
    const int rc = sqlite3_step(q.get());
    if (rc != SQLITE_ROW) {
        // A missing game ends in SQLITE_DONE and leaves error empty, which is how the caller tells
        // it from a failure.
        if (rc != SQLITE_DONE) error = path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    facts = {};
    readRow(q, facts);
    pgn = q.text(8);
    readMoves(id, pgn, facts);
    return true;
}

void readMoves(long id, const std::string& pgn, GameFacts& facts) {
    GameRecord record;
    std::string pgnError;
    if (readPgn(pgn, "game " + std::to_string(id), record, pgnError)) {
        facts.rules = ruleSetName(record.start.rules);
        facts.moves = record.moves;
    }
}

std::string containsPattern(const std::string& text) {
    std::string p = "%";
    for (char c : text) {
        // "a_b" becomes "%a\_b%", so the underscore matches itself and not any character.
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}
