#pragma once
// Payloads of the extension frames that the server tests send and expect:
// a feature word or other 32-bit value, the clocks, the clock frame that
// opens a game with its time control, and a join that asks for features.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "clock/time_control.h"
#include "tests/net/loopback.h"

inline Bytes uint32Bytes(uint32_t v) {
    Bytes b(4);
    encodeInt32(int32_t(v), b.data());
    return b;
}

inline Bytes clockBytes(uint32_t white, uint32_t black, int running) {
    Bytes b(CLOCK_PAYLOAD_SIZE);
    encodeClock({white, black, running}, b.data());
    return b;
}

// The clock frame that opens a game or a resume: the clocks, then the time control.
inline Bytes openingClockBytes(uint32_t white, uint32_t black, int running, TimeControl control) {
    Bytes b = clockBytes(white, black, running), more(8);
    encodeClockControl(uint32_t(control.base), uint32_t(control.increment), more.data());
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

// CH_JOIN, then CH_HELLO asking for `features`, then `more` frames: one write.
inline Bytes joinAskingFor(const std::string& name, uint32_t features, std::initializer_list<Bytes> more = {}) {
    Bytes request = frame(CH_JOIN, bytesOf(name));
    const Bytes hello = frame(CH_HELLO, uint32Bytes(features));
    request.insert(request.end(), hello.begin(), hello.end());
    for (const Bytes& f : more) request.insert(request.end(), f.begin(), f.end());
    return request;
}
