#pragma once
// The timed on-screen message behind vm.
#include <sys/time.h>

// A text shown on screen for a limited time. At most one exists, owned through
// vm; whoever replaces or expires it frees the text and then the record.
struct VisualMessage {
    double duration;  // seconds it stays visible
    timeval start;
    char* text;
    double x, y;      // head-up position, -1 to 1
};
extern VisualMessage* vm;

constexpr double MESSAGE_SECONDS = 2.0;

// Replaces the current message with `text`, shown at (-0.8, 0) for two
// seconds, or for `seconds`.
void postMessage(const char* text);
void postMessage(const char* text, double seconds);

// Long enough to read a message that names a file and what is wrong with it.
constexpr double PROBLEM_SECONDS = 20.0;

// Releases the current message once its time is up.
void expireMessage();

// Releases the current message now.
void releaseMessage();
