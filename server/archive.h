#pragma once
// The game archive: every finished game of the public server as one row of an
// SQLite database (players, teams, start and end, result, ending, move count
// and the game's PGN). The file is opened in write-ahead-log mode and each
// game is one transaction, so a crash loses at most the game being written;
// games still running are not in the file at all until they end. Every
// statement is prepared with bound parameters: names come from the network.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "chess/rule_set.h"
#include "clock/time_control.h"

#include "record/notation.h"
#include "server/game_archive.h"

struct sqlite3;

// The archive marks its files as its own: PRAGMA application_id holds this
// ("C3DG"), user_version the schema's version.
constexpr int ARCHIVE_APPLICATION_ID = 0x43334447;
constexpr int ARCHIVE_SCHEMA_VERSION = 1;
// How long a statement waits for another process's lock before it fails.
constexpr int BUSY_TIMEOUT_MS = 250;

struct ArchivedGame {
    int number = 0;  // the server's game number, for the log
    std::string white, black;
    std::time_t started = 0, ended = 0;
    std::string result = "*";  // "1-0", "0-1", "1/2-1/2" or "*" (not finished)
    std::string ending;        // in words: "checkmate", "abandoned", "unfinished"...
    std::vector<BoardMove> moves;
    RuleSet rules = DEFAULT_RULES;  // the game's rules: its PGN is standard PGN or the classic variant
    TimeControl timeControl;        // a timed game's PGN has its TimeControl tag
    // A timed game: the mover's time left after each move, in milliseconds,
    // written as a [%clk] comment after it; empty for an untimed game.
    std::vector<int64_t> clocks;
};

class Archive : public GameArchive {
public:
    Archive() = default;
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Opens or creates the database; false with a message that names the
    // file and what is wrong with it (not a database, another program's
    // database, not writable...). A file that is refused is left as it was.
    bool open(const std::string& path, std::string& error);
    // Adds one game; false with a message when it could not be written.
    bool add(const ArchivedGame& game, std::string& error) override;
    // Every game, in the order they were added, as one PGN text.
    bool exportPgn(std::FILE* out, std::string& error) override;
    // The number of games in the file.
    int count();
    // Moves every game of the archive file at spoolPath into this one, in one
    // transaction; `moved` gets their number. False (nothing moved) when
    // either file cannot be written now.
    bool takeFrom(const std::string& spoolPath, int& moved, std::string& error) override;
    const std::string& path() const { return path_; }
    std::string spoolPath() const override { return path_ + ".spool"; }

private:
    bool hasOurColumns();

    sqlite3* db_ = nullptr;
    std::string path_;
};

// The PGN of a game as the archive stores it.
std::string archivePgn(const ArchivedGame& game, std::string& error);
