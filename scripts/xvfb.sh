#!/usr/bin/env bash
# Runs a command under a virtual X display large enough for two game windows
# side by side. -noreset: by default the display resets whenever its last
# client leaves, and a test program connecting during that reset is refused,
# which happens often when many short GL test programs come and go.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
