#pragma once
// The web site's view of the game archive (server/archive.h): its own
// read-only connection to the SQLite file, so that the web thread never
// shares a connection with the game loop. Write-ahead logging lets it read
// while the server writes. Only the listed columns are ever read, with bound
// parameters; a search is a plain substring of a player's name.
#include <string>
#include <vector>

#include "web/game_json.h"

struct sqlite3;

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

    // False with a message naming the file when it cannot be read.
    bool open(const std::string& path, std::string& error);

    // Page `page` (from 1) of `perPage` games whose white or black name holds `player`
    // (any game when empty). False with a message when the database fails.
    bool list(const std::string& player, int page, int perPage, ArchivePage& out, std::string& error);
    // One game with its moves (read back from its PGN) and the PGN itself.
    // False when there is no such game; `error` is empty then, else it says what failed.
    bool game(long id, GameFacts& facts, std::string& pgn, std::string& error);

private:
    sqlite3* db_ = nullptr;
    std::string path_;
};
