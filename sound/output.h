#pragma once
// Plays the cues (sound/cue.h) on the default OpenAL device. Without a device
// every call is a no-op: the game goes on silent.
#include <string>

#include "sound/cue.h"

class SoundOutput {
public:
    SoundOutput() = default;
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens the default device and makes every cue's samples. False with the
    // reason in `error` when there is no device.
    bool open(std::string& error);
    void close();
    bool isOpen() const { return device_ != nullptr; }

    // Starts a cue over whatever is playing (a few can sound at once).
    void play(Cue cue);
    // Waits until nothing plays, for at most `seconds`.
    void waitUntilQuiet(double seconds);

    // Volume 0-100, kept in range; mute silences without losing the volume.
    void setVolume(int percent);
    int volume() const { return volume_; }
    void setMuted(bool muted);
    bool muted() const { return muted_; }

private:
    static constexpr int VOICES = 4;
    void applyGain();

    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    unsigned buffers_[CUE_COUNT] = {};
    unsigned sources_[VOICES] = {};
    int nextVoice_ = 0;
    int volume_ = 100;
    bool muted_ = false;
};
