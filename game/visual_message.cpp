/*
 * Keeps at most one timed message on the heap behind vm: posting replaces it, and expireMessage
 * frees it once its seconds have passed.
 */
#include "game/visual_message.h"

#include <cstring>

#include "math/timestamp.h"

VisualMessage* vm = nullptr;

void releaseMessage() {
    if (!vm) return;
    delete[] vm->text;
    delete vm;
    vm = nullptr;
}

void postMessage(const char* text) { postMessage(text, MESSAGE_SECONDS); }

void postMessage(const char* text, double seconds) {
    // The old message is freed before text is read, so text must not point into it.
    releaseMessage();
    VisualMessage* m = new VisualMessage;
    const size_t len = std::strlen(text);
    m->text = new char[len + 1];
    std::memcpy(m->text, text, len + 1);
    m->start = getTimeStamp();
    m->duration = seconds;
    m->x = -0.8;
    m->y = 0.0;
    vm = m;
}

void expireMessage() {
    if (vm && secondsSince(vm->start) > vm->duration) releaseMessage();
}
