#pragma once
// How the readers' messages quote one character of the text they refuse:
// itself in quotes when printable, else its byte value, so that a message stays
// one readable line whatever the file holds.
#include <cctype>
#include <string>

inline std::string shownChar(char c) {
    if (std::isprint(static_cast<unsigned char>(c))) return std::string("'") + c + "'";
    static const char hex[] = "0123456789abcdef";
    const unsigned char u = static_cast<unsigned char>(c);
    return std::string("byte \\x") + hex[u >> 4] + hex[u & 15];
}
