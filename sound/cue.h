#pragma once
// The game's sounds, each made here from a few notes (sound/synth.h): no
// recording is shipped or loaded.
#include <cstdint>
#include <vector>

enum class Cue {
    Move,
    Capture,
    Check,
    Castle,
    Promotion,
    Win,
    Loss,
    Draw,
    DrawOffer,
    Chat,
    LowTime,
};
constexpr int CUE_COUNT = int(Cue::LowTime) + 1;

constexpr int SAMPLE_RATE = 22050;  // mono, 16-bit

// The samples of a cue at SAMPLE_RATE, its loudest near full scale.
std::vector<int16_t> synthesize(Cue cue);

// How long a cue sounds, in seconds.
double cueSeconds(Cue cue);
