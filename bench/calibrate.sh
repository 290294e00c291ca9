#!/usr/bin/env bash
# Rates the computer player's levels on Stockfish's UCI_Elo scale: each level
# plays Debian's stockfish with UCI_LimitStrength at a few UCI_Elo anchors,
# standard rules, stockfish at MOVETIME ms per move and each level at its own
# settings, and each level's rating is fitted from all its games by maximum
# likelihood (logistic Elo curve), with a 95% margin from the curve's slope.
#
#   bench/calibrate.sh [BUILD_DIR] [RESULTS]
#
# PLAN lists "LEVEL:ANCHOR,ANCHOR,..." (default below), GAMES the games per
# pair, MOVETIME stockfish's time per move; NODES=1 gives the levels with a
# clock their node budget instead (bench/match --nodes: 2000 nodes per ms), so
# that a busy machine does not weaken them. Results already in RESULTS (one
# "level anchor wins draws losses" line per pair) are kept, so a run can be
# stopped and resumed; `bench/calibrate.sh BUILD fit RESULTS` only fits.
set -euo pipefail
build=${1:-build}
results=${2:-calibration.txt}
fitOnly=false
if [ "${2:-}" = fit ]; then fitOnly=true; results=${3:-calibration.txt}; fi
GAMES=${GAMES:-10}
MOVETIME=${MOVETIME:-100}
levelBudget=()
if [ "${NODES:-0}" = 1 ]; then levelBudget=(--nodes); fi
PLAN=${PLAN:-"1:1350,1700 2:1350,1700 3:1350,1700 4:1350,1700 5:1350,1700,2000 6:1700,2000 7:1700,2000,2300 8:2000,2400"}
top=$(cd "$(dirname "$0")/.." && pwd)
touch "$results"

if ! $fitOnly; then
    for entry in $PLAN; do
        level=${entry%%:*}
        for anchor in $(echo "${entry#*:}" | tr , ' '); do
            grep -q "^$level $anchor " "$results" && continue
            line=$(nice "$build/bench/match" "$level" "stockfish:elo=$anchor" --rules standard \
                   --movetime "$MOVETIME" "${levelBudget[@]}" --games "$GAMES" --openings "$top/bench/openings.txt" | head -1)
            echo "$line"
            # "3 vs stockfish:elo=1350: 10 games, +4 =1 -5, ..."
            read -r w d l < <(echo "$line" | sed -E 's/.* \+([0-9]+) =([0-9]+) -([0-9]+).*/\1 \2 \3/')
            echo "$level $anchor $w $d $l" >> "$results"
        done
    done
fi

# The fit: the rating R where the expected score over all games equals the
# score made; its standard error from the Fisher information of the
# logistic curve, 1.96 of them either way. A level that scored nothing or
# everything is only below or above its anchors.
awk -v floor=1350 -v movetime="$MOVETIME" '
function expected(r, e) { return 1 / (1 + 10 ^ ((e - r) / 400)) }
{ lv = $1; n[lv] += $3 + $4 + $5; s[lv] += $3 + $4 / 2; k = ++pairs[lv];
  anchor[lv, k] = $2; games[lv, k] = $3 + $4 + $5; if (!(lv in seen)) { seen[lv] = 1; order[++levels] = lv } }
END {
  printf "| level | rating | 95%% margin | games | anchors (UCI_Elo) |\n|---|---|---|---|---|\n"
  for (i = 1; i <= levels; i++) {
    lv = order[i]; list = ""; lo = 1e9; hi = 0
    for (k = 1; k <= pairs[lv]; k++) {
      a = anchor[lv, k]
      if (index(", " list ", ", ", " a ", ") == 0) list = list (list == "" ? "" : ", ") a
      if (a < lo) lo = a; if (a > hi) hi = a
    }
    if (s[lv] == 0) { printf "| %s | below %d | - | %d | %s |\n", lv, lo, n[lv], list; continue }
    if (s[lv] == n[lv]) { printf "| %s | above %d | - | %d | %s |\n", lv, hi, n[lv], list; continue }
    a = -1000; b = 5000
    for (it = 0; it < 100; it++) {
      m = (a + b) / 2; e = 0
      for (k = 1; k <= pairs[lv]; k++) e += games[lv, k] * expected(m, anchor[lv, k])
      if (e < s[lv]) a = m; else b = m
    }
    info = 0
    for (k = 1; k <= pairs[lv]; k++) { p = expected(m, anchor[lv, k]); info += games[lv, k] * p * (1 - p) }
    margin = 1.96 * 400 / log(10) / sqrt(info)
    if (m < floor) printf "| %s | below %d (fit %.0f) | %.0f | %d | %s |\n", lv, floor, m, margin, n[lv], list
    else printf "| %s | %.0f | %.0f | %d | %s |\n", lv, m, margin, n[lv], list
  }
  printf "\nstockfish at %s ms per move, UCI_LimitStrength true; each level at its own settings\n", movetime
}' "$results"
