#pragma once
// The timed on-screen message behind vm.

constexpr double MESSAGE_SECONDS = 2.0;

// Replaces the current message with `text`, shown at (-0.8, 0) for two seconds.
void postMessage(const char* text);

// Releases the current message once its time is up.
void expireMessage();

// Releases the current message now.
void releaseMessage();
