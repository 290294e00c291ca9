#pragma once
// The web site's view of the game archive (server/archive.h): its own
// read-only connection to the SQLite file, so that the web thread never
// shares a connection with the game loop. Write-ahead logging lets it read
// while the server writes. Only the listed columns are ever read, with bound
// parameters; a search is a plain substring of a player's name.
//
// A server whose archive is a PostgreSQL database (--db postgresql://...)
// gives its web site the same URL: the reader then reads the table all the
// nodes of a cluster write (archive_reader_pg.cpp), on a connection of its own.
#include <string>
#include <vector>

#include "web/game_json.h"

struct sqlite3;
typedef struct pg_conn PGconn;

struct ArchivePage {
    std::vector<GameFacts> games;  // newest first, without moves
    bool more = false;             // another page follows
};

class ArchiveReader {
public:
    ArchiveReader() = default;
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // False with a message naming the file when it cannot be read. A
    // postgresql:// URL is a PostgreSQL database (never named in messages:
    // it may hold a password).
    bool open(const std::string& path, std::string& error);

    // Page `page` (from 1) of `perPage` games whose white or black name holds `player`
    // (any game when empty). False with a message when the database fails.
    bool list(const std::string& player, int page, int perPage, ArchivePage& out, std::string& error);
    // One game with its moves (read back from its PGN) and the PGN itself.
    // False when there is no such game; `error` is empty then, else it says what failed.
    bool game(long id, GameFacts& facts, std::string& pgn, std::string& error);

private:
    bool openPg(const std::string& url, std::string& error);
    void closePg();
    bool listPg(const std::string& player, int page, int perPage, ArchivePage& out, std::string& error);
    bool gamePg(long id, GameFacts& facts, std::string& pgn, std::string& error);

    sqlite3* db_ = nullptr;
    PGconn* pg_ = nullptr;
    bool postgres_ = false;
    std::string path_;  // the file, or the URL (for connecting again, never for messages)
};
