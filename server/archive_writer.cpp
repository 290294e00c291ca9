/*
 * Moves finished games from a mutex-guarded queue to the archive on one background thread, falling
 * back to a local spool and then to memory. submit() only queues and wakes; run() takes the queue
 * in batches, passes each game to write(), and from time to time has emptySpool() move spooled
 * games back. The spool, the held games and the retry time belong to that thread alone once it
 * runs, so they need no lock.
 */
#include "server/archive_writer.h"

#include <unistd.h>

#include <cstdio>

#include "server/log.h"

namespace {

// How often a waiting spool is tried against the archive again.
constexpr auto RETRY_INTERVAL = std::chrono::seconds(1);

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

ArchiveWriter::ArchiveWriter(GameArchive& archive) : archive_(archive), spoolPath_(archive.spoolPath()) {
    // Set before the thread starts, because run() reads it without the lock.
    spoolHasGames_ = exists(spoolPath_);
    thread_ = std::thread([this] { run(); });
}

ArchiveWriter::~ArchiveWriter() { stop(); }

void ArchiveWriter::submit(ArchivedGame game) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(game));
    }
    wake_.notify_one();
}

void ArchiveWriter::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The destructor calls stop() again after an explicit stop; joinable() is false by then.
    if (thread_.joinable()) thread_.join();
}

void ArchiveWriter::run() {
    for (;;) {
        std::deque<ArchivedGame> batch;
        bool stopping;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto ready = [&] { return stopping_ || !queue_.empty(); };
            // With games waiting, the sleep ends at nextTry_ at the latest; otherwise it lasts
            // until a submit or stop.
            if (spoolHasGames_ || !held_.empty())
                wake_.wait_until(lock, nextTry_, ready);
            else
                wake_.wait(lock, ready);
            // Swapping empties the queue in one step, so the writes below run without the mutex.
            batch.swap(queue_);
            stopping = stopping_;
        }
        // A new game can wake the thread before nextTry_; it is then written while the older ones
        // go on waiting. Stopping forces a last try.
        const bool retry = stopping || std::chrono::steady_clock::now() >= nextTry_;
        if (retry) {
            batch.insert(batch.begin(), held_.begin(), held_.end());
            held_.clear();
        }
        for (const ArchivedGame& g : batch) write(g);
        if (spoolHasGames_ && retry) emptySpool();
        if (stopping)
            for (const ArchivedGame& g : held_) logLine(g.number, "lost: neither the archive nor its spool can be written");
        if (stopping) {
            std::lock_guard<std::mutex> lock(mutex_);
            // A game submitted after the swap gets another round before the thread ends.
            if (queue_.empty()) return;
        }
    }
}

// While games wait in the spool, new ones join them there, so that the
// archive keeps the order in which games ended.
void ArchiveWriter::write(const ArchivedGame& g) {
    std::string error;
    if (!spoolHasGames_) {
        if (archive_.add(g, error)) {
            logLine(g.number, "recorded in the archive: %s, %s", g.result.c_str(), g.ending.c_str());
            return;
        }
        if (!outage_) logLine(0, "cannot write the archive (%s): games wait in %s", error.c_str(), spoolPath_.c_str());
        outage_ = true;
        nextTry_ = std::chrono::steady_clock::now() + RETRY_INTERVAL;
    }
    std::string spoolError;
    if (toSpool(g, spoolError)) {
        spoolHasGames_ = true;
        logLine(g.number, "kept in the spool for the archive: %s, %s", g.result.c_str(), g.ending.c_str());
    } else {
        logLine(g.number, "could not record the game yet: %s; %s", error.c_str(), spoolError.c_str());
        held_.push_back(g);
        nextTry_ = std::chrono::steady_clock::now() + RETRY_INTERVAL;
    }
}

bool ArchiveWriter::toSpool(const ArchivedGame& g, std::string& error) {
    if (!spool_) {
        auto spool = std::make_unique<Archive>();
        if (!spool->open(spoolPath_, error)) return false;
        spool_ = std::move(spool);
    }
    return spool_->add(g, error);
}

void ArchiveWriter::emptySpool() {
    nextTry_ = std::chrono::steady_clock::now() + RETRY_INTERVAL;
    spool_.reset();  // the spool's games are read through the archive's own connection
    int moved = 0;
    std::string error;
    if (!archive_.takeFrom(spoolPath_, moved, error)) return;
    // Reached only once the move succeeded; a failed takeFrom leaves the files and spoolHasGames_
    // for the next try.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((spoolPath_ + suffix).c_str());
    spoolHasGames_ = false;
    outage_ = false;
    logLine(0, "the archive can be written again: %d games from %s recorded", moved, spoolPath_.c_str());
}
