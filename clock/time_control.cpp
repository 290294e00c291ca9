/*
 * Turns a written time control into milliseconds and back, in integer arithmetic so that no binary
 * fraction distorts a value. Parsing splits the text at the first plus sign and reads both halves
 * with one decimal reader, minutes on the left and seconds on the right; formatting uses the same
 * two units the other way. The caller's control is written only once the whole text has passed.
 */
#include "clock/time_control.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeps scale at a million or less, so fraction * unit stays far inside 64 bits.
constexpr int MAX_FRACTION_DIGITS = 6;

// A plain decimal scaled to thousandths of its unit times `unit`, rounded to
// the nearest millisecond: "0.05" minutes is 3000 ms. Reads up to `end`.
bool parseDecimal(const char* text, const char* end, Millis unit, Millis limit, Millis& out) {
    const char* p = text;
    Millis whole = 0;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
        whole = whole * 10 + (*p - '0');
        // Checked at each digit, so a long run of digits is refused before whole can overflow.
        if (whole * unit > limit) return false;
    }
    Millis fraction = 0, scale = 1;
    if (p < end && *p == '.') {
        ++p;
        int fractionDigits = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, ++fractionDigits) {
            if (fractionDigits == MAX_FRACTION_DIGITS) return false;
            fraction = fraction * 10 + (*p - '0');
            scale *= 10;
        }
        // A point needs a digit after it but not before it: ".5" passes, "5." does not.
        if (fractionDigits == 0) return false;
        digits += fractionDigits;
    }
    if (p != end || digits == 0) return false;
    // Half of scale is added to round to nearest: "0.05" in minutes gives (5 * 60000 + 50) / 100 =
    // 3000.
    const Millis value = whole * unit + (fraction * unit + scale / 2) / scale;
    if (value > limit) return false;
    out = value;
    return true;
}

// Milliseconds in `unit`s, without trailing zeros: 3000 ms in minutes is "0.05".
std::string decimalOf(Millis value, Millis unit) {
    char text[48];
    const Millis whole = value / unit, rest = value % unit;
    if (rest == 0) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
        return text;
    }
    // Enough digits for a millisecond of a minute, then trimmed.
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(whole),
                  static_cast<long long>(rest * 1000000 / unit));
    // The six digits are cut, not rounded, yet parse back exactly: 1 ms in minutes is 0.000016,
    // which the parser rounds to 1 ms.
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    return s;
}

constexpr Millis MINUTE = 60 * 1000;
constexpr Millis SECOND = 1000;

}  // namespace

bool parseTimeControl(const char* text, TimeControl& out, std::string& error) {
    if (std::strcmp(text, "none") == 0) {
        out = TimeControl{};
        return true;
    }
    const char* plus = std::strchr(text, '+');
    TimeControl control;
    // A missing plus sign ends the test before the null pointer is used. A second one fails as a
    // non-digit in the increment.
    if (!plus || !parseDecimal(text, plus, MINUTE, MAX_BASE_MILLIS, control.base) ||
        !parseDecimal(plus + 1, plus + std::strlen(plus), SECOND, MAX_INCREMENT_MILLIS, control.increment)) {
        error = std::string("\"") + text + "\" is not a time control: write none, or M+S (minutes for the game, "
                "up to 1440, and seconds added per move, up to 3600), as 5+3 or 0.5+0";
        return false;
    }
    if (control.base == 0) {
        error = std::string("\"") + text + "\" gives no time for the game";
        return false;
    }
    out = control;
    return true;
}

std::string timeControlText(const TimeControl& control) {
    if (!control.timed()) return "none";
    return decimalOf(control.base, MINUTE) + "+" + decimalOf(control.increment, SECOND);
}

std::string pgnTimeControl(const TimeControl& control) {
    return std::to_string(control.base / 1000) + "+" + std::to_string(control.increment / 1000);
}
