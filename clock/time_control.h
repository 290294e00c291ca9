#pragma once
// A time control as players write it: "M+S", M minutes for the game (a
// fraction such as 0.5 is fine) and S seconds added after each move, or
// "none" for the turn clock that is reported and never enforced.
#include <cstdint>
#include <string>

using Millis = int64_t;

struct TimeControl {
    Millis base = 0;       // each side's time for the game; 0: untimed
    Millis increment = 0;  // added after each completed move

    bool timed() const { return base > 0; }
    bool operator==(const TimeControl& o) const { return base == o.base && increment == o.increment; }
    bool operator!=(const TimeControl& o) const { return !(*this == o); }
};

// Bounds that keep every clock value within the 32 bits of the clock frame.
constexpr Millis MAX_BASE_MILLIS = Millis(24) * 60 * 60 * 1000;  // a day
constexpr Millis MAX_INCREMENT_MILLIS = Millis(60) * 60 * 1000;  // an hour

// Reads "none" or "M+S" (plain decimals: no sign, exponent or blank). False
// with `error` saying why for anything else, including a game time that
// rounds to no time at all.
bool parseTimeControl(const char* text, TimeControl& out, std::string& error);

// "none", or "M+S" with the fewest digits that give the same control back.
std::string timeControlText(const TimeControl& control);

// The control as a PGN TimeControl tag gives it: the game's seconds, then the
// increment's ("300+3").
std::string pgnTimeControl(const TimeControl& control);
