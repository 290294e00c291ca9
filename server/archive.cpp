#include "server/archive.h"

#include <sqlite3.h>

#include <cstring>

#include "record/pgn.h"

namespace {

constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS games ("
    " id INTEGER PRIMARY KEY,"
    " white TEXT NOT NULL,"
    " black TEXT NOT NULL,"
    " started TEXT NOT NULL,"
    " ended TEXT NOT NULL,"
    " result TEXT NOT NULL,"
    " ending TEXT NOT NULL,"
    " moves INTEGER NOT NULL,"
    " pgn TEXT NOT NULL)";

// A time as the archive keeps it: UTC, ISO 8601, to the second.
std::string isoTime(std::time_t t) {
    tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt_); }
    bool ok() const { return ok_; }
    sqlite3_stmt* get() { return stmt_; }
    void bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

}  // namespace

std::string archivePgn(const ArchivedGame& game, std::string& error) {
    GameRecord record;
    record.event = "Public server game";
    record.site = "chess-server";
    record.date = pgnDate(game.started);
    record.round = std::to_string(game.number);
    record.white = game.white;
    record.black = game.black;
    record.result = game.result;
    if (game.ending == "abandoned") record.termination = "abandoned";
    if (game.result == "*") record.termination = "unterminated";
    record.moves = game.moves;
    std::string text;
    if (!writePgn(record, text, error)) return "";
    return text;
}

Archive::~Archive() {
    if (db_) sqlite3_close(db_);
}

bool Archive::open(const std::string& path, std::string& error) {
    path_ = path;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = path + ": cannot open or create the game database: " + sqlite3_errstr(rc);
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // The first statements read the file: a file that is not a database, or
    // one we cannot write, is found here rather than after the first game.
    char* message = nullptr;
    const char* steps[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", SCHEMA};
    for (const char* sql : steps) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) continue;
        const int code = sqlite3_errcode(db_);
        error = path + ": " +
                (code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? std::string("not a game database (")
                 : code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM
                     ? std::string("cannot write the game database (")
                     : std::string("cannot use the game database (")) +
                (message ? message : sqlite3_errmsg(db_)) + ")";
        sqlite3_free(message);
        return false;
    }
    // The columns the archive writes must be there (an older or foreign "games" table is refused).
    Statement probe(db_, "SELECT white, black, started, ended, result, ending, moves, pgn FROM games LIMIT 0");
    if (!probe.ok()) {
        error = path + ": not a game database (its games table has other columns)";
        return false;
    }
    return true;
}

bool Archive::add(const ArchivedGame& game, std::string& error) {
    const std::string pgn = archivePgn(game, error);
    if (pgn.empty()) return false;
    Statement insert(db_,
                     "INSERT INTO games (white, black, started, ended, result, ending, moves, pgn)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!insert.ok()) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    insert.bind(1, game.white);
    insert.bind(2, game.black);
    insert.bind(3, isoTime(game.started));
    insert.bind(4, isoTime(game.ended));
    insert.bind(5, game.result);
    insert.bind(6, game.ending);
    sqlite3_bind_int(insert.get(), 7, int(game.moves.size()));
    insert.bind(8, pgn);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        error = path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool Archive::exportPgn(std::FILE* out, std::string& error) {
    Statement select(db_, "SELECT pgn FROM games ORDER BY id");
    if (!select.ok()) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    bool first = true;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(select.get(), 0);
        // Games in one PGN file are separated by an empty line.
        if (!first) std::fputc('\n', out);
        first = false;
        if (text) std::fputs(reinterpret_cast<const char*>(text), out);
    }
    if (rc != SQLITE_DONE) {
        error = path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return std::fflush(out) == 0;
}

int Archive::count() {
    Statement select(db_, "SELECT COUNT(*) FROM games");
    if (!select.ok() || sqlite3_step(select.get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int(select.get(), 0);
}
