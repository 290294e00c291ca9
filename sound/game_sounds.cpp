/*
 * Free functions over one shared SoundOutput, so game events can ask for a sound without holding
 * an object.
 */
#include "sound/game_sounds.h"

#include <cstdio>
#include <string>

#include "sound/output.h"

namespace {

// Built on first use, so a volume set before startSound() already has an object to keep it.
SoundOutput& output() {
    static SoundOutput out;
    return out;
}

}  // namespace

void startSound(int volume) {
    std::string error;
    output().setVolume(volume);
    if (!output().open(error)) std::printf("%s\n", error.c_str());
}

void stopSound() { output().close(); }

void playCue(Cue cue) { output().play(cue); }

void lowTimeWarning() { playCue(Cue::LowTime); }

void setSoundVolume(int volume) { output().setVolume(volume); }

int soundVolume() { return output().volume(); }

bool toggleMute() {
    output().setMuted(!output().muted());
    return output().muted();
}
