#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a virtual X display;
# then the same suite built with the sanitizers, then a short run of every fuzz target.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" -DCHESS_TESTS=ON -DCHESS_BENCHMARKS=ON
(cd "$top/build" && "$top/scripts/xvfb.sh" ctest -j"$(nproc)" --output-on-failure --timeout 300)
# The whole suite again with AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/.
"$top/scripts/sanitize.sh"
# A short run of every fuzz target (clang, ASan + UBSan) in build-fuzz/.
"$top/scripts/fuzz.sh" "${FUZZ_SECONDS:-10}"
