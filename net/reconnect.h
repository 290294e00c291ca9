#pragma once
// Brings a player back into its game after its connection dropped: once a
// second it opens a new connection and shows the public server its session
// token (CH_RESUME), until it is back or the server's window (40 s) has
// passed. Nothing happens when the server ended the connection on purpose
// (CH_QUIT), when the game is over, or when the server gave no token (the
// one-game server does not). Polled from the caller's loop, like the client.
#include <string>

#include "net/chessclient.h"

constexpr double RECONNECT_WINDOW_SECONDS = 40.0;
constexpr double RECONNECT_RETRY_SECONDS = 1.0;

class Reconnector {
public:
    // Opens client.sock to host:port (a new socket); false when that failed.
    using Opener = bool (*)(ChessClient& client, const char* host, int port);
    enum class State { CONNECTED, RECONNECTING, GAVE_UP };

    Reconnector(std::string host, int port, Opener open, double window = RECONNECT_WINDOW_SECONDS)
        : host_(std::move(host)), port_(port), open_(open), window_(window) {}

    // Call on every tick with the time in seconds; returns the state after it.
    State poll(ChessClient& client, double now);
    State state() const { return state_; }

private:
    std::string host_;
    int port_;
    Opener open_;
    double window_;
    State state_ = State::CONNECTED;
    double droppedAt_ = 0;
    double lastTry_ = 0;
    bool tried_ = false;
};
