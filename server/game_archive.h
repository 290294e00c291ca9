#pragma once
// Where the public server keeps its finished games: an SQLite file
// (archive.h) or a PostgreSQL database that many servers share
// (pg_archive.h). The archive writer (archive_writer.h) uses one of them
// from its own thread and keeps games in a local spool file while it cannot
// be written.
#include <cstdio>
#include <string>

struct ArchivedGame;

class GameArchive {
public:
    virtual ~GameArchive() = default;
    // Adds one game; false with a message when it could not be written.
    virtual bool add(const ArchivedGame& game, std::string& error) = 0;
    // Moves every game of the SQLite spool file at spoolPath into this
    // archive; `moved` gets their number. False (nothing moved) when either
    // cannot be written now.
    virtual bool takeFrom(const std::string& spoolPath, int& moved, std::string& error) = 0;
    // Every game, in the order they were added, as one PGN text.
    virtual bool exportPgn(std::FILE* out, std::string& error) = 0;
    // The SQLite file that holds games while this archive cannot take them.
    virtual std::string spoolPath() const = 0;
};
