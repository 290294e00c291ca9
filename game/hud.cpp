#include "game/hud.h"

#include <cstdio>

#include "math/timestamp.h"

void formatStatusLine(const ChessClient& client, char* text, size_t size) {
    if (client.joined)
        std::snprintf(text, size, "%s (%s's) turn", client.turn == client.team ? client.name : client.opponentName,
                      teamName(client.turn));
    else if (client.awaitingJoin)
        std::snprintf(text, size, "Awaiting connection...");
    else
        std::snprintf(text, size, "Not connected");
}

void formatClock(const timeval& deadline, const timeval& now, char* text, size_t size) {
    double left = secondsBetween(now, deadline);
    if (left < 0) left = 0;
    std::snprintf(text, size, "Time: %3.1f", left);
}

void formatPing(double seconds, char* text, size_t size) { std::snprintf(text, size, "Ping: %4.0f", 1000 * seconds); }

std::string shownName(const std::string& name, size_t maxLength) {
    const std::string cut = "...";
    if (name.size() <= maxLength || maxLength <= cut.size()) return name.substr(0, maxLength);
    return name.substr(0, maxLength - cut.size()) + cut;
}
