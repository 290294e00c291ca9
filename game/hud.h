#pragma once
// The texts of the head-up display.
#include <cstddef>
#include <string>
#include <sys/time.h>

#include "net/chessclient.h"

// What the status line tells besides the client's own state.
struct StatusFacts {
    bool networkGame = false;     // the player plays one side over the network
    bool watching = false;        // a spectator's window
    bool gameOver = false;        // the game has ended
    std::string result;           // its result in words ("Black resigned"), when known
    bool connectionLost = false;  // joined once, then the connection ended
    bool thinking = false;        // the computer player is searching
    bool standardRules = false;   // the game is played by the standard rules
};

// "<name> (<team>'s) turn" while joined, with "You play White" in a network
// game and "thinking..." while the computer searches; "Watching A (white)
// against B (black)" in a spectator's window; "Game over" once the game has
// ended, with its result ("Game over: Black resigned") when known; "  [standard rules]"
// after a game's line when it is played by them; else the connection state ("Disconnected" after a lost connection).
void formatStatusLine(const ChessClient& client, char* text, size_t size, const StatusFacts& facts = {});

// The two players of the game a spectator follows, from the server's reply
// "white A against B"; false when the reply names no two players.
bool watchedPlayers(const ChessClient& client, std::string& white, std::string& black);

// "Time: %3.1f" with the seconds left until the deadline, never below 0.
void formatClock(const timeval& deadline, const timeval& now, char* text, size_t size);

// A game clock's time: "m:ss", with tenths under 10 seconds ("0:09.4");
// never below 0.
std::string clockTimeText(double seconds);

// Both game clocks of a timed game at this moment, the running one in
// brackets: "[W 4:59] B 5:00". Empty before the client has a clock.
std::string gameClocksText(const ChessClient& client);

// Whether a running game clock is under `seconds`: the clocks turn red.
bool runningClockUnder(const ChessClient& client, double seconds);

// "Ping: %4.0f" in milliseconds.
void formatPing(double seconds, char* text, size_t size);

// A player's name cut to at most maxLength characters ("Alexandr..." for a
// longer one), so that a line that holds it keeps to its panel.
std::string shownName(const std::string& name, size_t maxLength);
