#pragma once
// Session tokens: what a player shows to take its seat back after its
// connection dropped. They come from the kernel's random source, so that no
// one can guess another player's token from its own or from the time.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/protocol.h"

constexpr int SESSION_TOKEN_SIZE = SESSION_TOKEN_BYTES;
using SessionToken = std::array<uint8_t, SESSION_TOKEN_SIZE>;

// A fresh token; false when the system has no random bytes to give.
bool newSessionToken(SessionToken& token);

// Bytes from the same source, for the server's other draws (the sides of a
// game); false when the system has none to give.
bool randomBytes(uint8_t* into, size_t n);

// The token's bytes as a string.
inline std::string tokenKey(const SessionToken& token) { return std::string(token.begin(), token.end()); }

// Tokens as keys of a hash: their bytes are random, so folding them is
// enough. Kept as their 16 bytes, not as strings (which would each allocate).
struct SessionTokenHash {
    size_t operator()(const SessionToken& t) const noexcept {
        uint64_t a, b;
        std::memcpy(&a, t.data(), sizeof a);
        std::memcpy(&b, t.data() + sizeof a, sizeof b);
        return size_t(a ^ (b * 0x9e3779b97f4a7c15ull));
    }
};

// A token as the cluster's store keeps it: its bytes in lowercase
// hexadecimal, and back (false for anything that is not a whole token).
std::string tokenHex(const std::string& bytes);
inline std::string tokenHex(const SessionToken& token) { return tokenHex(tokenKey(token)); }
bool tokenFromHex(const std::string& hex, SessionToken& token);
