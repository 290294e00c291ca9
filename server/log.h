#pragma once
// The public server's log: one line per event on standard output, each with
// a UTC time stamp and the game it concerns, so that the lines of many games
// running at once can be told apart and put in order:
//   2026-12-15T12:41:03.123Z game 3: alice resigns
//   2026-12-15T12:41:03.125Z server: connection limit 4000 reached, 10.0.0.7 refused

// Control characters in the line are escaped (see net/peertext.h).
// A line about game `game` (numbers start at 1); 0 for a line about the server.
void logLine(int game, const char* format, ...) __attribute__((format(printf, 2, 3)));
