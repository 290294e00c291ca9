/*
 * Turns each cue into an OpenAL buffer once, in open(); play() then only points one of a few
 * sources at a ready buffer and starts it. A non-null device_ marks the whole set as present, and
 * close(), play() and applyGain() do nothing without it. Volume and mute stay in the object, so
 * they outlast a close() and the next open().
 */
#include "sound/output.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

ALCdevice* asDevice(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* asContext(void* p) { return static_cast<ALCcontext*>(p); }

}  // namespace

SoundOutput::~SoundOutput() { close(); }

bool SoundOutput::open(std::string& error) {
    close();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no sound device: the game goes on silent";
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "the sound device cannot play: the game goes on silent";
        return false;
    }
    // Set before the buffers are made: close() and applyGain() return early while device_ is null,
    // and the failure path below needs close() to free everything.
    device_ = device;
    context_ = context;
    alGenBuffers(CUE_COUNT, buffers_);
    for (int i = 0; i < CUE_COUNT; ++i) {
        const std::vector<int16_t> samples = synthesize(Cue(i));
        alBufferData(buffers_[i], AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * sizeof(int16_t)),
                     SAMPLE_RATE);
    }
    alGenSources(VOICES, sources_);
    applyGain();
    // OpenAL holds the first error until it is read, so one check covers the buffers, uploads,
    // sources and gain.
    if (alGetError() != AL_NO_ERROR) {
        close();
        error = "the sound device refused the sounds: the game goes on silent";
        return false;
    }
    return true;
}

void SoundOutput::close() {
    if (!device_) return;
    // Sources go first: a buffer still attached to a source cannot be deleted.
    alDeleteSources(VOICES, sources_);
    alDeleteBuffers(CUE_COUNT, buffers_);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(asContext(context_));
    alcCloseDevice(asDevice(device_));
    device_ = context_ = nullptr;
}

void SoundOutput::play(Cue cue) {
    const int index = int(cue);
    if (!device_ || index < 0 || index >= CUE_COUNT) return;
    const ALuint source = sources_[nextVoice_];
    // Voices are taken in turn, 0, 1, 2, 3, then 0 again, so a fifth cue cuts off the first if
    // that still sounds.
    nextVoice_ = (nextVoice_ + 1) % VOICES;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, ALint(buffers_[index]));
    alSourcePlay(source);
}

void SoundOutput::waitUntilQuiet(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (device_ && std::chrono::steady_clock::now() < until) {
        bool playing = false;
        for (ALuint s : sources_) {
            ALint state = AL_STOPPED;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
            playing = playing || state == AL_PLAYING;
        }
        if (!playing) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SoundOutput::setVolume(int percent) {
    volume_ = std::clamp(percent, 0, 100);
    applyGain();
}

void SoundOutput::setMuted(bool muted) {
    muted_ = muted;
    applyGain();
}

void SoundOutput::applyGain() {
    // A volume of 70 gives a gain of 0.7; mute sends 0 and leaves volume_ as it was.
    if (device_) alListenerf(AL_GAIN, muted_ ? 0.0f : float(volume_) / 100.0f);
}
