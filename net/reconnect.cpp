/*
 * A closed socket takes the state from CONNECTED to RECONNECTING and, past the window, to the
 * final GAVE_UP, while a reopened one counts as back only after the join reply.
 */
#include "net/reconnect.h"

#include <cstdio>

Reconnector::State Reconnector::poll(ChessClient& client, double now) {
    if (client.sock.fd >= 0) {
        // Back once the server's join reply has come.
        if (state_ == State::RECONNECTING && client.joined) {
            std::printf("back in the game\n");
            state_ = State::CONNECTED;
        }
        return state_;
    }
    switch (state_) {
        case State::GAVE_UP:
            return state_;
        case State::CONNECTED:
            if (!client.hasSession || client.quitReceived || client.gameOver) return state_;
            std::printf("connection lost, reconnecting\n");
            state_ = State::RECONNECTING;
            droppedAt_ = now;
            // Lets the first attempt go out in this same poll.
            tried_ = false;
            break;
        case State::RECONNECTING:
            break;
    }
    if (now - droppedAt_ > window_) {
        std::printf("could not get back into the game within %.0f s\n", window_);
        state_ = State::GAVE_UP;
        return state_;
    }
    if (tried_ && now - lastTry_ < RECONNECT_RETRY_SECONDS) return state_;
    tried_ = true;
    // Stamped before opening, so a failed attempt also waits out the retry interval.
    lastTry_ = now;
    if (!open_(client, host_.c_str(), port_)) return state_;
    sendMessage(client.sock, CH_RESUME, client.sessionToken, SESSION_TOKEN_BYTES);
    client.awaitingJoin = 1;
    // A flag left set from the old connection would end the reconnecting before the server
    // replied.
    client.joined = 0;
    return state_;
}
