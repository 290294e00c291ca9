#include "gl_context.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace gltest {

// GLUT gives up at once when the display refuses a connection, and a virtual
// display busy with many test programs can do that for a moment.
void waitForDisplay() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return;
        }
        usleep(100000);
    }
}

}  // namespace gltest
