#!/usr/bin/env bash
# The frame benchmark in one command: runs bench/frame_bench of a build under a
# virtual X display at 640x480 and 1280x960, several rounds, and prints per
# case the median over the rounds of each round's median and 95th percentile
# frame time, and of the time from process start to the first frame; then the
# frames per second of a running local game.
#
#   scripts/frame_bench.sh [--vs OTHER_BUILD] [--rounds N] [--frames N] [--game SECONDS] [--shots DIR]
#
# The build is build/ (or $BUILD_DIR). --vs OTHER_BUILD runs the frame_bench of
# another build directory (say, of an older commit) in turn with this one,
# round by round, and prints both side by side, so that a drifting machine
# speed affects both alike. --game 0 skips the running game. --shots DIR writes
# each build's pictures of the comparison set at 640x480 into DIR/0 (and
# DIR/1), and with two builds compares them (tools/picture_diff), leaving a
# diff picture per pair in DIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
this=${BUILD_DIR:-$top/build}
other=""
rounds=5
frames=60
game=5
shots=""
while [ $# -gt 0 ]; do
    case $1 in
        --vs) other=$(cd "$2" && pwd); shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --game) game=$2; shift 2 ;;
        --shots) mkdir -p "$2"; shots=$(cd "$2" && pwd); shift 2 ;;
        *) echo "usage: $0 [--vs OTHER_BUILD] [--rounds N] [--frames N] [--game SECONDS] [--shots DIR]" >&2; exit 2 ;;
    esac
done

builds=("$this")
[ -n "$other" ] && builds=("$other" "$this")
for b in "${builds[@]}"; do
    [ -x "$b/bench/frame_bench" ] || { echo "no $b/bench/frame_bench: build with -DCHESS_BENCHMARKS=ON" >&2; exit 1; }
done

results=$(mktemp)
# The shipped default settings, not the player's (who may have shadows off).
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$results" "$XDG_CONFIG_HOME"' EXIT

# Runs one build's frame_bench in its run directory, which is also its data
# folder (the benchmark's program is not next to it); every output line is
# prefixed with the build's column number.
run() {
    local column=$1 build=$2
    shift 2
    (cd "$build/run" && CHESS3D_DATA_DIR="$build/run" "$top/scripts/xvfb.sh" "$build/bench/frame_bench" "$@") |
        sed "s/^/$column /" >>"$results"
}

for round in $(seq 1 "$rounds"); do
    for size in 640x480 1280x960; do
        column=0
        for b in "${builds[@]}"; do
            run $column "$b" --size $size --frames "$frames"
            column=$((column + 1))
        done
    done
    echo "round $round of $rounds done" >&2
done

if [ "$game" != 0 ]; then
    column=0
    for b in "${builds[@]}"; do
        run $column "$b" --game "$game"
        column=$((column + 1))
    done
fi

if [ -n "$shots" ]; then
    column=0
    for b in "${builds[@]}"; do
        mkdir -p "$shots/$column"
        run $column "$b" --frames 1 --shots "$shots/$column"
        column=$((column + 1))
    done
fi

echo "builds:"
column=0
for b in "${builds[@]}"; do
    echo "  [$column] $b ($(git -C "$b/.." log -1 --format=%h 2>/dev/null || echo '?'))"
    column=$((column + 1))
done
echo "medians over $rounds rounds of $frames frames; times in ms"
awk -v ncol=${#builds[@]} '
function median(list,    n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
$2 == "first_frame_ms" { size = $4; gsub(/[(,]/, "", size); key = "start to first frame " size
                         if (!(key in firstAt)) firstAt[key] = ++nf; first[key, $1] = first[key, $1] " " $3 }
$2 == "frame" { key = $3 " " $4 " effects " $5; if (!(key in frameAt)) frameAt[key] = ++n
                med[key, $1] = med[key, $1] " " $7; p95[key, $1] = p95[key, $1] " " $9 }
$2 == "game" { games[$1] = $0 }
END {
    printf "%-36s", "case"
    for (c = 0; c < ncol; c++) printf "  [%d] median    p95", c
    printf "\n"
    for (i = 1; i <= nf; i++) for (key in firstAt) if (firstAt[key] == i) {
        printf "%-36s", key
        for (c = 0; c < ncol; c++) printf "  %10.0f %6s", median(first[key, c]), ""
        printf "\n"
    }
    for (i = 1; i <= n; i++) for (key in frameAt) if (frameAt[key] == i) {
        printf "%-36s", key
        for (c = 0; c < ncol; c++)
            if (med[key, c] == "") printf "  %10s %6s", "-", "-"  # a case this build does not time
            else printf "  %10.2f %6.2f", median(med[key, c]), median(p95[key, c])
        printf "\n"
    }
    for (c = 0; c < ncol; c++) if (c in games) { line = games[c]; sub(/^[0-9]+ game /, "", line); printf "[%d] running local game: %s\n", c, line }
}' "$results"

if [ -n "$shots" ] && [ ${#builds[@]} = 2 ]; then
    echo "pictures [0] against [1] (in $shots):"
    for a in "$shots"/0/*.png; do
        name=$(basename "$a" .png)
        printf '  %-12s %s\n' "$name" "$("$this/run/picture_diff" "$a" "$shots/1/$name.png" "$shots/diff_$name.png")"
    done
fi
