#include "server/archive.h"

#include "chess/position.h"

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
    record.start = startPosition(game.rules);
    // A move kept without its promotion piece promoted to a queen, as the
    // server plays a four-byte promotion.
    ChessPosition position = record.start;
    for (const BoardMove& m : game.moves) {
        const Move played = game.rules == RuleSet::Standard ? withDefaultPromotion(position, m) : m;
        record.moves.push_back(played);
        if (!applyMove(position, played)) break;
    }
    if (game.timeControl.timed()) record.otherTags.emplace_back("TimeControl", pgnTimeControl(game.timeControl));
    if (!game.clocks.empty()) {
        record.clocks = game.clocks;
        record.clocks.resize(record.moves.size(), NO_CLOCK);
    }
    std::string text;
    if (!writePgn(record, text, error)) return "";
    return text;
}

Archive::~Archive() {
    if (db_) sqlite3_close(db_);
}

namespace {

// What is wrong with the file, from the code of the statement that failed.
std::string whatIsWrong(sqlite3* db, const char* message) {
    const int code = sqlite3_errcode(db);
    return std::string(code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? "not a game database ("
                       : code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM
                           ? "cannot write the game database ("
                           : "cannot use the game database (") +
           (message ? message : sqlite3_errmsg(db)) + ")";
}

// The single integer a statement returns; false when it failed.
bool readInt(sqlite3* db, const char* sql, int& out) {
    Statement st(db, sql);
    if (!st.ok() || sqlite3_step(st.get()) != SQLITE_ROW) return false;
    out = sqlite3_column_int(st.get(), 0);
    return true;
}

}  // namespace

bool Archive::open(const std::string& path, std::string& error) {
    path_ = path;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = path + ": cannot open or create the game database: " + sqlite3_errstr(rc);
        return false;
    }
    // Short: a writer that finds the file locked tries again later rather
    // than waiting here (see archive_writer.h).
    sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
    // What the file is, read before anything is written to it: a file that
    // is not a database, another program's database, or one we cannot write
    // is found here rather than after the first game, and left as it was.
    int application = 0, version = 0, tables = 0, games = 0;
    if (!readInt(db_, "PRAGMA application_id", application) || !readInt(db_, "PRAGMA user_version", version) ||
        !readInt(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", tables) ||
        !readInt(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'games'", games)) {
        error = path + ": " + whatIsWrong(db_, nullptr);
        return false;
    }
    if (application != 0 && application != ARCHIVE_APPLICATION_ID) {
        error = path + ": not a game database (it belongs to another program, application id " +
                std::to_string(application) + ")";
        return false;
    }
    if (application == 0 && tables > 0 && games == 0) {
        error = path + ": not a game database (it holds other tables and no games)";
        return false;
    }
    if (version > ARCHIVE_SCHEMA_VERSION) {
        error = path + ": made by a newer chess-server (schema version " + std::to_string(version) + ")";
        return false;
    }
    if (games > 0 && !hasOurColumns()) {
        error = path + ": not a game database (its games table has other columns)";
        return false;
    }
    // An archive that is ours already is not written to here, so that it
    // opens even while another process holds its write lock.
    char* message = nullptr;
    const bool marked = application == ARCHIVE_APPLICATION_ID && version == ARCHIVE_SCHEMA_VERSION;
    const std::string mark = "PRAGMA application_id = " + std::to_string(ARCHIVE_APPLICATION_ID) +
                             "; PRAGMA user_version = " + std::to_string(ARCHIVE_SCHEMA_VERSION);
    std::vector<const char*> steps = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"};
    if (games == 0) steps.push_back(SCHEMA);
    if (!marked) steps.push_back(mark.c_str());
    for (const char* sql : steps) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) continue;
        error = path + ": " + whatIsWrong(db_, message);
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The columns the archive writes must be there (an older or foreign "games" table is refused).
bool Archive::hasOurColumns() {
    Statement probe(db_, "SELECT white, black, started, ended, result, ending, moves, pgn FROM games LIMIT 0");
    return probe.ok();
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

// One transaction, so that a game is either in the archive or still in the
// spool, never in neither; a crash between the two files' commits can at
// worst leave a game in both.
bool Archive::takeFrom(const std::string& spoolPath, int& moved, std::string& error) {
    moved = 0;
    Statement attach(db_, "ATTACH DATABASE ?1 AS spool");
    if (!attach.ok()) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    attach.bind(1, spoolPath);
    if (sqlite3_step(attach.get()) != SQLITE_DONE) {
        error = spoolPath + ": " + sqlite3_errmsg(db_);
        return false;
    }
    const char* steps[] = {"BEGIN IMMEDIATE",
                           ("INSERT INTO main.games (white, black, started, ended, result, ending, moves, pgn)"
                            " SELECT white, black, started, ended, result, ending, moves, pgn FROM spool.games ORDER BY id"),
                           "DELETE FROM spool.games", "COMMIT"};
    bool ok = true;
    for (const char* sql : steps) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = path_ + ": " + sqlite3_errmsg(db_);
            ok = false;
            break;
        }
        if (std::strncmp(sql, "INSERT", 6) == 0) moved = sqlite3_changes(db_);
    }
    if (!ok) {
        moved = 0;
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db_, "DETACH DATABASE spool", nullptr, nullptr, nullptr);
    return ok;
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
