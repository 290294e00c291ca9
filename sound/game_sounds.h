#pragma once
// The game's one sound output: started once, then cues played by the game's
// events. Without a device all of it is silent.
#include "sound/cue.h"

// Opens the device at `volume` (0-100); without one prints one line and the
// game goes on silent.
void startSound(int volume);
void stopSound();

void playCue(Cue cue);
// For the clock display: a player's time is running out.
void lowTimeWarning();

void setSoundVolume(int volume);
int soundVolume();
// Mute on or off; returns whether it is now muted.
bool toggleMute();
