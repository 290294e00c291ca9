/*
 * Turns client state and times into short display texts, either written into a caller's buffer
 * with snprintf, which cuts what does not fit, or returned as strings. The status line picks one
 * state by precedence and relies on watchedPlayers to split a spectator's reply into two names.
 * The clock functions share clockTimeText and the client's own reckoning of the seconds left.
 */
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

// On failure both strings are left untouched, so a caller can fill in fallback names beforehand,
// as beginGame does.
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
    // A spectator's reply that cannot be split falls through to the ordinary joined lines, so the
    // window still shows a status.
    if (client.joined && facts.watching && watchedPlayers(client, white, black))
        std::snprintf(text, size, "Watching %s (white) against %s (black)%s%s", white.c_str(), black.c_str(),
                      facts.gameOver ? ". " : "", facts.gameOver ? over.c_str() : "");
    else if (client.joined && facts.gameOver)
        std::snprintf(text, size, "%s", over.c_str());
    else if (client.joined)
        std::snprintf(text, size, "%s (%s's) turn%s%s%s%s",
                      client.turn == client.team ? client.name : client.opponentName, teamName(client.turn),
                      facts.networkGame ? "   You play " : "",
                      facts.networkGame ? capitalised(teamName(client.team)).c_str() : "",
                      facts.thinking ? "   thinking..." : "", facts.standardRules ? "   [standard rules]" : "");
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

std::string clockTimeText(double seconds) {
    // Written as a negated test so that a NaN, which fails every comparison, also becomes 0.
    if (!(seconds > 0)) seconds = 0;
    char text[32];
    if (seconds < 10) {
        // Tenths shown are tenths left: 9.96 s is "0:09.9", never "0:10.0".
        std::snprintf(text, sizeof text, "0:%04.1f", double(long(seconds * 10)) / 10);
    } else {
        // The fraction is dropped, not rounded: 75.9 s gives 75 whole seconds and shows "1:15".
        const long whole = long(seconds);
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}

std::string gameClocksText(const ChessClient& client) {
    if (!client.hasClock) return "";
    std::string text;
    for (Team side : {WHITE, BLACK}) {
        const bool running = client.clockRunning == int(side);
        if (!text.empty()) text += " ";
        text += running ? "[" : "";
        text += side == WHITE ? "W " : "B ";
        text += clockTimeText(client.clockSecondsLeft(side));
        text += running ? "]" : "";
    }
    return text;
}

bool runningClockUnder(const ChessClient& client, double seconds) {
    // Checking for one of the two sides first keeps the cast to Team below valid when neither
    // clock runs.
    if (!client.hasClock || (client.clockRunning != WHITE && client.clockRunning != BLACK)) return false;
    return client.clockSecondsLeft(Team(client.clockRunning)) < seconds;
}

void formatPing(double seconds, char* text, size_t size) { std::snprintf(text, size, "Ping: %4.0f", 1000 * seconds); }

std::string shownName(const std::string& name, size_t maxLength) {
    const std::string cut = "...";
    // With no room for a letter before the dots the name is simply cut. Otherwise the dots count
    // towards the limit: a 13-letter name with a limit of 10 keeps 7 letters and "...".
    if (name.size() <= maxLength || maxLength <= cut.size()) return name.substr(0, maxLength);
    return name.substr(0, maxLength - cut.size()) + cut;
}
