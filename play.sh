#!/usr/bin/env bash
# Installs what is missing, builds, and starts a local game (arguments go to the game).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" -DCHESS_TESTS=OFF -DCHESS_BENCHMARKS=OFF
cd "$top/build/run"
exec ./chess "$@"
