#pragma once
// How the readers' messages quote the text they refuse: printable characters
// as they are, others as their byte value, so that a message stays one
// readable line whatever the file holds.
#include <cctype>
#include <string>

inline std::string shownByte(char c) {
    static const char hex[] = "0123456789abcdef";
    const unsigned char u = static_cast<unsigned char>(c);
    return std::string("\\x") + hex[u >> 4] + hex[u & 15];
}

// One character: 'x', or byte \x01.
inline std::string shownChar(char c) {
    if (std::isprint(static_cast<unsigned char>(c))) return std::string("'") + c + "'";
    return "byte " + shownByte(c);
}

// A word of the text: 'KQx', with unprintable bytes as \xNN.
inline std::string shownText(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : shownByte(c);
    return out + "'";
}
