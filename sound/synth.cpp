#include "sound/cue.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

// A knock is a low tone with a burst of noise that dies fast, like a piece
// set down on wood; a bell is a sine with its octave that rings out.
enum class Shape { Knock, Bell };

struct Note {
    double start;    // seconds from the cue's start
    double length;   // seconds
    double hertz;
    Shape shape;
};

// Each cue as its notes, sorted by start. The ends of the game differ in
// direction: a win rises, a loss falls, a draw stays on one pitch.
std::vector<Note> notesOf(Cue cue) {
    switch (cue) {
        case Cue::Move: return {{0.0, 0.12, 180, Shape::Knock}};
        case Cue::Capture: return {{0.0, 0.10, 240, Shape::Knock}, {0.10, 0.14, 150, Shape::Knock}};
        case Cue::Check: return {{0.0, 0.14, 880, Shape::Bell}, {0.16, 0.14, 880, Shape::Bell}};
        case Cue::Castle:
            return {{0.0, 0.10, 180, Shape::Knock}, {0.11, 0.10, 200, Shape::Knock}, {0.22, 0.10, 180, Shape::Knock}};
        case Cue::Promotion:
            return {{0.0, 0.12, 523, Shape::Bell}, {0.12, 0.12, 659, Shape::Bell}, {0.24, 0.2, 784, Shape::Bell}};
        case Cue::Win:
            return {{0.0, 0.16, 523, Shape::Bell}, {0.16, 0.16, 659, Shape::Bell}, {0.32, 0.16, 784, Shape::Bell},
                    {0.48, 0.36, 1047, Shape::Bell}};
        case Cue::Loss:
            return {{0.0, 0.2, 440, Shape::Bell}, {0.2, 0.2, 349, Shape::Bell}, {0.4, 0.44, 262, Shape::Bell}};
        case Cue::Draw: return {{0.0, 0.25, 587, Shape::Bell}, {0.3, 0.3, 587, Shape::Bell}};
        case Cue::DrawOffer: return {{0.0, 0.15, 587, Shape::Bell}, {0.15, 0.2, 698, Shape::Bell}};
        case Cue::Chat: return {{0.0, 0.15, 1319, Shape::Bell}};
        case Cue::LowTime:
            return {{0.0, 0.06, 1760, Shape::Bell}, {0.15, 0.06, 1760, Shape::Bell}, {0.30, 0.06, 1760, Shape::Bell}};
    }
    return {};
}

// Same noise on every start, so a cue sounds the same each time.
float noise(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24) * 2.0f - 1.0f;
}

void addNote(const Note& note, std::vector<float>& out) {
    const size_t first = size_t(note.start * SAMPLE_RATE);
    const size_t count = size_t(note.length * SAMPLE_RATE);
    uint32_t seed = 12345;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = double(i) / SAMPLE_RATE;
        const double attack = std::min(1.0, t / 0.003);  // no click at the start
        const double left = note.length - t;
        const double release = std::min(1.0, left / 0.01);  // nor at the end
        double v = 0;
        if (note.shape == Shape::Knock) {
            const double decay = std::exp(-t / (note.length * 0.35));
            v = decay * (0.7 * std::sin(2 * PI * note.hertz * t) + 0.3 * noise(seed) * std::exp(-t / 0.01));
        } else {
            const double decay = std::exp(-t / (note.length * 0.6));
            v = decay * (0.75 * std::sin(2 * PI * note.hertz * t) + 0.25 * std::sin(4 * PI * note.hertz * t));
        }
        out[first + i] += float(v * attack * release);
    }
}

}  // namespace

double cueSeconds(Cue cue) {
    double end = 0;
    for (const Note& n : notesOf(cue)) end = std::max(end, n.start + n.length);
    return end;
}

std::vector<int16_t> synthesize(Cue cue) {
    std::vector<float> mix(size_t(cueSeconds(cue) * SAMPLE_RATE), 0.0f);
    for (const Note& n : notesOf(cue)) addNote(n, mix);
    float peak = 0;
    for (float v : mix) peak = std::max(peak, std::fabs(v));
    const float scale = peak > 0 ? 0.9f * 32767.0f / peak : 0.0f;
    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) samples[i] = int16_t(std::lround(mix[i] * scale));
    return samples;
}
