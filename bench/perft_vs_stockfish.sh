#!/usr/bin/env bash
# "go perft N" (default 6) from the start position in chess-engine and in
# Debian's stockfish, run alternately R times (default 5) in one go; prints
# each program's best wall-clock and CPU time and the ratio. Both times
# include starting the program.
#   bench/perft_vs_stockfish.sh [build dir] [depth] [runs]
set -euo pipefail
build=${1:-build}
depth=${2:-6}
runs=${3:-5}
engine="$build/run/chess-engine"
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
[ -x "$engine" ] || { echo "no $engine: build the chess-engine target" >&2; exit 1; }
[ -x "$stockfish" ] || { echo "no stockfish: run scripts/deps.sh" >&2; exit 1; }

input=$(mktemp)
trap 'rm -f "$input"' EXIT
printf 'position startpos\ngo perft %s\nquit\n' "$depth" >"$input"

# Prints "wall cpu nodes" for one run of the program $1.
run() {
    local times nodes TIMEFORMAT='%R %U %S'
    times=$( { time "$1" <"$input" >"$input.out"; } 2>&1 )
    nodes=$(grep -o 'Nodes searched: [0-9]*' "$input.out" | grep -o '[0-9]*$')
    echo "$times" | awk -v n="$nodes" '{print $1, $2 + $3, n}'
}

best() { sort -n | head -1; }
ours_wall=() ours_cpu=() theirs_wall=() theirs_cpu=()
for _ in $(seq "$runs"); do
    read -r w c n1 < <(run "$engine"); ours_wall+=("$w"); ours_cpu+=("$c")
    read -r w c n2 < <(run "$stockfish"); theirs_wall+=("$w"); theirs_cpu+=("$c")
    [ "$n1" = "$n2" ] || { echo "node counts differ: chess-engine $n1, stockfish $n2" >&2; exit 1; }
done
rm -f "$input.out"
ow=$(printf '%s\n' "${ours_wall[@]}" | best); oc=$(printf '%s\n' "${ours_cpu[@]}" | best)
tw=$(printf '%s\n' "${theirs_wall[@]}" | best); tc=$(printf '%s\n' "${theirs_cpu[@]}" | best)
printf 'go perft %s: %s nodes, best of %s runs\n' "$depth" "$n1" "$runs"
printf '%-14s %8s %8s\n' program "wall s" "cpu s"
printf '%-14s %8.3f %8.3f\n' chess-engine "$ow" "$oc" stockfish "$tw" "$tc"
awk -v ow="$ow" -v tw="$tw" -v oc="$oc" -v tc="$tc" \
    'BEGIN { printf "ratio (chess-engine / stockfish): wall %.2f, cpu %.2f\n", ow / tw, oc / tc }'
