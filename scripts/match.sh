#!/usr/bin/env bash
# Builds the match runner into build/ (or $BUILD_DIR) and plays a match:
#   scripts/match.sh A B [options of bench/match]      one pair, e.g. 8 classic
#                                                      (--rules standard: standard games)
#   scripts/match.sh ladder [options of bench/match]   each level against the one below,
#                                                      and levels 1 and 8 against classic
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHESS_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 --target match >/dev/null
cd "$top"
if [ "${1:-}" = ladder ]; then
    shift
    for pair in "2 1" "3 2" "4 3" "5 4" "6 5" "7 6" "8 7" "8 classic" "classic 1"; do
        "$build/bench/match" $pair "$@"
    done
else
    exec "$build/bench/match" "$@"
fi
