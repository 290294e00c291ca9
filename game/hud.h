#pragma once
// The texts of the head-up display.
#include <cstddef>
#include <string>
#include <sys/time.h>

#include "net/chessclient.h"

// "<name> (<team>'s) turn" while joined, else the connection state.
void formatStatusLine(const ChessClient& client, char* text, size_t size);

// "Time: %3.1f" with the seconds left until the deadline, never below 0.
void formatClock(const timeval& deadline, const timeval& now, char* text, size_t size);

// "Ping: %4.0f" in milliseconds.
void formatPing(double seconds, char* text, size_t size);

// A player's name cut to at most maxLength characters ("Alexandr..." for a
// longer one), so that a line that holds it keeps to its panel.
std::string shownName(const std::string& name, size_t maxLength);
