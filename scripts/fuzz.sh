#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz/ and runs
# each for the given number of seconds (default 15), one after the other.
#   scripts/fuzz.sh [seconds] [target ...]     e.g. scripts/fuzz.sh 600 png
# Corpora grow in build-fuzz/corpus/<target>/, crashes land in
# build-fuzz/artifacts/, each run's log in build-fuzz/logs/<target>.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-15}
shift || true
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCHESS_FUZZ=ON -DCHESS_SANITIZE=ON -DCHESS_TESTS=OFF -DCHESS_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for bin in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$bin" _fuzz)"); done
fi

mkdir -p "$build/artifacts" "$build/logs"
status=0
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    mkdir -p "$corpus"
    args=(-max_total_time="$seconds" -artifact_prefix="$build/artifacts/$t-" -close_fd_mask=1
          -rss_limit_mb=2048 -timeout=10)
    [ -f "$top/fuzz/$t.dict" ] && args+=(-dict="$top/fuzz/$t.dict")
    seeds=()
    [ -d "$top/fuzz/seeds/$t" ] && seeds=("$top/fuzz/seeds/$t")
    if "$build/fuzz/${t}_fuzz" "${args[@]}" "$corpus" "${seeds[@]}" >"$build/logs/$t.log" 2>&1; then
        echo "fuzz $t: ${seconds}s, $(ls "$corpus" | wc -l) corpus entries, no findings"
    else
        echo "fuzz $t: FAILED, see $build/logs/$t.log"
        grep -E 'ERROR|SUMMARY|Test unit written' "$build/logs/$t.log" | head -5
        status=1
    fi
done
exit $status
