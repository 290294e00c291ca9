#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (or $ASAN_BUILD_DIR) and runs the whole suite there under a
# virtual X display. Any sanitizer report fails the run: the test binaries
# stop at the first error (UBSan included), and a leak makes them exit non-zero.
# The tests that start the game itself stop it with a signal, so no leak check
# runs in those processes (Mesa's leaks at exit are not ours to chase); a memory
# error still ends such a process early, which those tests report as a failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$top/build-asan}
# clang builds the sanitized code about four times faster than g++ (g++ also
# builds the normal suite, so both compilers see the code).
CC=${CC:-clang} CXX=${CXX:-clang++} BUILD_DIR=$build "$top/scripts/build.sh" -DCHESS_SANITIZE=ON -DCHESS_TESTS=ON -DCHESS_BENCHMARKS=OFF >/dev/null
cd "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The software GL driver draws on the calling thread instead of a pool of its
# own: the leak checker stops every thread at exit, and it has crashed on the
# pool's threads shutting down at the same moment.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
# Two at a time, except the tests labelled "timed" (servers and clients over
# loopback): their stall and window tests time their peers, and the sanitizers
# slow everything down enough that running beside other tests can push them
# past their limits, so they run one at a time after the rest. The install
# tests package the build; a sanitized build is not one to install.
"$top/scripts/xvfb.sh" ctest -j2 -LE "timed|install" --output-on-failure --timeout 300
"$top/scripts/xvfb.sh" ctest -L timed --output-on-failure --timeout 300
