#include "game/hud.h"

#include <cstdio>

#include "math/timestamp.h"

namespace {

const char* const AGAINST = " against ";

std::string capitalised(const char* word) {
    std::string text = word;
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

bool watchedPlayers(const ChessClient& client, std::string& white, std::string& black) {
    const std::string names = client.opponentName;
    const size_t at = names.find(AGAINST);
    if (at == std::string::npos) return false;
    white = names.substr(0, at);
    black = names.substr(at + std::string(AGAINST).size());
    return true;
}

void formatStatusLine(const ChessClient& client, char* text, size_t size, const StatusFacts& facts) {
    std::string white, black;
    const std::string over = facts.result.empty() ? "Game over" : "Game over: " + facts.result;
    if (client.joined && facts.watching && watchedPlayers(client, white, black))
        std::snprintf(text, size, "Watching %s (white) against %s (black)%s%s", white.c_str(), black.c_str(),
                      facts.gameOver ? ". " : "", facts.gameOver ? over.c_str() : "");
    else if (client.joined && facts.gameOver)
        std::snprintf(text, size, "%s", over.c_str());
    else if (client.joined)
        std::snprintf(text, size, "%s (%s's) turn%s%s%s",
                      client.turn == client.team ? client.name : client.opponentName, teamName(client.turn),
                      facts.networkGame ? "   You play " : "",
                      facts.networkGame ? capitalised(teamName(client.team)).c_str() : "",
                      facts.thinking ? "   thinking..." : "");
    else if (client.awaitingJoin)
        std::snprintf(text, size, "Awaiting connection...");
    else if (facts.connectionLost)
        std::snprintf(text, size, "Disconnected");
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
