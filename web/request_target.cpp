/*
 * Cuts a target at its first '?', then the query at '&' and '=', and decodes each piece only after
 * it is cut, so an escaped separator such as %26 stays part of a name or value. One bad piece
 * refuses the whole target, and the output may then be partly filled. The strict number parser
 * serves numbers in paths and queries alike.
 */
#include "web/request_target.h"

namespace {

constexpr size_t MAX_TARGET = 2048;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes, and '+' as a space in a query.
bool decode(const std::string& in, bool plusIsSpace, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            const int hi = i + 1 < in.size() ? hexValue(in[i + 1]) : -1;
            const int lo = i + 2 < in.size() ? hexValue(in[i + 2]) : -1;
            if (hi < 0 || lo < 0) return false;
            // "%41" gives 4 * 16 + 1 = 65, 'A'.
            c = char(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        // Tested after decoding, which catches %00 as well as a raw NUL.
        if (c == '\0') return false;
        out += c;
    }
    return true;
}

}  // namespace

bool parseTarget(const std::string& target, RequestTarget& out) {
    out = {};
    if (target.empty() || target[0] != '/' || target.size() > MAX_TARGET) return false;
    const size_t mark = target.find('?');
    if (!decode(target.substr(0, mark), false, out.path)) return false;
    if (mark == std::string::npos) return true;
    const std::string query = target.substr(mark + 1);
    size_t start = 0;
    // An empty pair, as after the last '&' in "a=1&", is skipped. start ends at size() + 1, which
    // stops the loop.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            std::string name, value;
            if (!decode(pair.substr(0, eq), true, name)) return false;
            // A name without '=' gets an empty value; "a=b=c" gives a the value "b=c".
            if (eq != std::string::npos && !decode(pair.substr(eq + 1), true, value)) return false;
            out.query[name] = value;
        }
        start = end + 1;
    }
    return true;
}

long positiveNumber(const std::string& text, long max) {
    // Leading zeros are refused, so each number has one spelling. The length limit comes before
    // the arithmetic and keeps v below 10^12.
    if (text.empty() || text.size() > 12 || text[0] == '0') return -1;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v <= max ? v : -1;
}
