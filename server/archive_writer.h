#pragma once
// The archive's writer: finished games leave the event loop through a queue
// and are written on a thread of their own, so that a slow or locked
// database never freezes the games being played.
//
// A game is never lost. When the archive cannot be written (another process
// holds its lock, the disk is full, the database server is down) the game
// goes to the spool, a local SQLite archive file ("FILE.spool" next to an
// SQLite archive; see --spool for PostgreSQL), and the writer tries
// every second to move the spool into the archive; a spool left by an
// earlier run is moved at the start. Each outage and each recovery is one
// line in the log.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/archive.h"

class ArchiveWriter {
public:
    // `archive` is open; it is used only by the writer's thread from now on.
    explicit ArchiveWriter(GameArchive& archive);
    // Stops as stop() does.
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Queues a finished game; never waits for the database.
    void submit(ArchivedGame game);
    // Writes what is queued, to the archive or (when it is locked) to the
    // spool, and ends the thread: within about a second.
    void stop();

private:
    void run();
    void write(const ArchivedGame& game);
    bool toSpool(const ArchivedGame& game, std::string& error);
    void emptySpool();

    GameArchive& archive_;
    const std::string spoolPath_;
    std::unique_ptr<Archive> spool_;  // open while games wait in it
    bool spoolHasGames_ = false;
    std::deque<ArchivedGame> held_;  // neither file could take them: tried again with the spool
    bool outage_ = false;  // the outage's line is in the log
    std::chrono::steady_clock::time_point nextTry_{};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ArchivedGame> queue_;  // guarded by mutex_
    bool stopping_ = false;           // guarded by mutex_
    std::thread thread_;
};
