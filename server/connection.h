#pragma once
// One client connection of the public server. Reads go through a FrameReader
// (never blocking, never trusting a length); writes are queued and flushed
// without blocking, so that a slow reader holds up only itself.
#include <netinet/in.h>

#include <chrono>
#include <deque>
#include <string>

#include "chess/rule_set.h"
#include "clock/time_control.h"
#include "net/framereader.h"

using Clock = std::chrono::steady_clock;

// More unsent bytes than this and the reader counts as gone: a game's frames
// are small, so only a peer that stopped reading gets here.
constexpr size_t MAX_QUEUED_BYTES = 256 * 1024;

struct Connection {
    enum Role { NEW, QUEUED, PLAYING, WATCHING };

    long id = 0;  // never reused, unlike descriptors
    int fd = -1;
    char address[INET_ADDRSTRLEN] = "";
    bool loopback = false;
    FrameReader reader;
    std::string out;  // bytes queued for writing
    Role role = NEW;
    std::string name;
    bool saidHello = false;         // sent CH_HELLO (or came back with a token)
    uint32_t features = 0;          // what its hello asked for and the server took
    bool choseTimeControl = false;  // asked for timeControl while waiting; else the server's
    TimeControl timeControl;
    bool choseRules = false;  // asked for rules while waiting; else the server's
    RuleSet rules = DEFAULT_RULES;
    int game = 0;                   // the game played or watched
    int seat = -1;
    Clock::time_point connectedAt = Clock::now();
    std::deque<Clock::time_point> chat;  // when its recent chat lines arrived
    bool writeWatched = false;           // the loop waits for it to take more bytes
    bool closing = false;                // closed at the end of the pass, after a last flush

    // Appends one frame to the queue. False once the queue is over its limit.
    bool queue(int type, const void* data, int len);
    // Writes what the socket takes now; false when the connection failed.
    bool flush();
};
