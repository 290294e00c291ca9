#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, if any is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    freeglut3-dev libglew-dev libglu1-mesa-dev mesa-common-dev libgl1-mesa-dri
    libfreetype-dev libpng-dev zlib1g-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libboost-dev chromium
    libopenal-dev sox
    polyglot   # the UCI to xboard adapter the engine tests drive chess-engine through
    stockfish  # the yardstick of the perft benchmark, the match runner and the engine tests
    xvfb xauth x11-utils xdotool imagemagick
    dpkg-dev desktop-file-utils
    pgn-extract
    clang libclang-rt-14-dev
    redis-server libhiredis-dev postgresql libpq-dev haproxy  # the cluster, its archive and its tests
)

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
