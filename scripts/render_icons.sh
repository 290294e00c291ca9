#!/usr/bin/env bash
# Renders the game's icons (the white knight, 48, 128 and 256 pixels) into
# data/icons/ with the piece line-up tool, under a virtual X display. The
# build installs these files as they are, so that building needs no display;
# run this again after changing the knight or its textures, then commit them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake --build "$build" --target piece_lineup -j2 >/dev/null
for size in 48 128 256; do
    "$top/scripts/xvfb.sh" "$build/run/piece_lineup" --icon "$size" "$top/data/icons/chess3d-$size.png" | tail -1
done
