#pragma once
// One client connection of the public server. Reads go through a FrameReader
// (never blocking, never trusting a length); writes are queued and flushed
// without blocking, so that a slow reader holds up only itself.
#include <netinet/in.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "chess/rule_set.h"
#include "clock/time_control.h"
#include "net/framereader.h"

using Clock = std::chrono::steady_clock;

// More unsent bytes than this and the reader counts as gone: a game's frames
// are small, so only a peer that stopped reading gets here.
constexpr size_t MAX_QUEUED_BYTES = 256 * 1024;
// Before it has joined, resumed or started watching a connection is owed
// little (refusals, pings, a page of the games list), so a crowd of
// connections that never read costs little memory.
constexpr size_t MAX_QUEUED_BEFORE_JOIN = 16 * 1024;
// Bytes written to one connection in one pass of the loop, so that a large
// queue cannot keep the loop from the others.
constexpr size_t WRITE_BUDGET_PER_PASS = 64 * 1024;
// Output buffer taken by a connection whose queue was empty: room for a
// move's frames to the mover and to the spectators (about 50 bytes) in one
// allocation. It is given back once the queue has gone out, so that an idle
// connection (nearly all of a busy server's) holds no buffer at all.
constexpr size_t BURST_OUTPUT_CAPACITY = 64;

struct Connection {
    enum Role { NEW, QUEUED, PLAYING, WATCHING };

    long id = 0;  // never reused, unlike descriptors
    int fd = -1;
    char address[INET_ADDRSTRLEN] = "";
    bool loopback = false;
    FrameReader reader;
    std::string out;  // bytes queued for writing
    std::string name;
    Role role = NEW;
    uint32_t features = 0;          // what its hello asked for and the server took
    bool saidHello = false;         // sent CH_HELLO (or came back with a token)
    bool choseTimeControl = false;  // asked for timeControl while waiting; else the server's
    bool choseRules = false;        // asked for rules while waiting; else the server's
    TimeControl timeControl;
    RuleSet rules = DEFAULT_RULES;
    int game = 0;                   // the game played or watched
    int seat = -1;
    Clock::time_point connectedAt = Clock::now();
    // The loop's list of connections to look at after this pass (writes to
    // make, closes), so that a pass costs what happened in it, not the
    // number of connections.
    std::vector<long>* touchList = nullptr;
    bool touched = false;
    bool writeWatched = false;  // the loop waits for it to take more bytes
    // Worth a write this pass: bytes were queued, or the socket said it takes
    // more. A connection that does not read costs no write call per pass.
    bool writeDue = false;
    bool closing = false;       // closed at the end of the pass, after a last flush
    bool overflowed = false;    // closing because it did not read what it was sent
    // CH_GAMES: when last answered, and a request that waits its turn.
    bool gamesPending = false;
    int gamesFrom = 0;  // the waiting request's first game number, 0 for the latest
    Clock::time_point gamesAnsweredAt{};
    // In a cluster, the bytes from this offset of `out` on tell of a move
    // the cluster's store has not acknowledged yet: they wait (npos: none wait).
    size_t heldFrom = std::string::npos;

    // What may wait unsent for this connection.
    size_t queueLimit() const { return role == NEW ? MAX_QUEUED_BEFORE_JOIN : MAX_QUEUED_BYTES; }
    // Whether a frame of `len` payload bytes fits in the queue now.
    bool hasRoomFor(int len) const { return out.size() + FRAME_HEADER_SIZE + size_t(len > 0 ? len : 0) <= queueLimit(); }
    // Puts the connection on the loop's list for this pass.
    void touch() {
        if (!touchList || touched) return;
        touched = true;
        touchList->push_back(id);
    }
    // Closed at the end of the pass: the loop looks only at touched connections.
    void markClosing() {
        closing = true;
        touch();
    }
    // Appends one frame to the queue. Past the queue's limit the frame is not
    // queued, the connection is marked closing and overflowed, and false is returned.
    bool queue(int type, const void* data, int len);
    // Bytes that may be written now.
    bool writable() const { return !out.empty() && heldFrom != 0; }
    // Holds what is queued from now on until release().
    void hold() {
        if (heldFrom == std::string::npos) heldFrom = out.size();
    }
    void release() {
        if (heldFrom == std::string::npos) return;
        heldFrom = std::string::npos;
        writeDue = true;
        touch();
    }
    // Writes what the socket takes now (none of the held bytes), at most
    // `budget` bytes; false when the connection failed.
    bool flush(size_t budget = WRITE_BUDGET_PER_PASS);
};
