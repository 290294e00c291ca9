#include "game/rejoin.h"

#include <memory>

#include "game/connect.h"
#include "game/session.h"
#include "game/visual_message.h"
#include "math/timestamp.h"
#include "net/reconnect.h"

namespace {

std::unique_ptr<Reconnector> rejoiner;

// Ticks between two postings of the "reconnecting" message: it stays on
// screen for two seconds, so once a second keeps it there.
constexpr int TICKS_PER_NOTICE = 100;

// A fresh socket for every attempt: one whose connect failed cannot be reused.
bool reopen(ChessClient& client, const char* host, int port) {
    client.sock.close();
    client.sock = Socket();
    if (openConnection(client, host, port)) return true;
    client.sock.close();
    return false;
}

}  // namespace

void startRejoining(const char* host, int port) { rejoiner = std::make_unique<Reconnector>(host, port, reopen); }

void rejoinTick() {
    if (!rejoiner) return;
    static int ticks = 0;
    const Reconnector::State before = rejoiner->state();
    const Reconnector::State now = rejoiner->poll(clients[0], nowSeconds());
    if (now == Reconnector::State::RECONNECTING && (before != now || ++ticks % TICKS_PER_NOTICE == 0))
        postMessage("reconnecting...");
    if (before == Reconnector::State::RECONNECTING && now == Reconnector::State::CONNECTED)
        postMessage("back in the game");
    if (before == Reconnector::State::RECONNECTING && now == Reconnector::State::GAVE_UP)
        postMessage("could not get back into the game");
}
