#!/usr/bin/env bash
# A standard game on a short clock, played by the computer for both sides in
# one window: it ends on time by itself, the window says who won on time, and
# the record is standard PGN with its TimeControl and a clock after every
# move, which pgn-extract reads without a complaint.
# usage: e2e_clock.sh CHESS_BINARY RUN_DIR
binary=$1
cd "$2" || exit 1
. "$(dirname "$0")/e2e_lib.sh"

start local "$binary" --computer-both --level 1 --rules standard --time 0.05+0
wait_for 'grep -q "result: .* wins on time\|result: Draw by timeout" "$work/local.log"' 400 ||
    fail "the game did not end on time"
record=$(ls "$work"/data/chess3d/games/*.pgn 2>/dev/null | head -1)
[ -n "$record" ] || fail "no record"
grep -q '^\[TimeControl "3+0"\]' "$record" || fail "no TimeControl tag: $(cat "$record")"
grep -q '^\[Termination "time forfeit"\]' "$record" || fail "no time forfeit: $(cat "$record")"
grep -q 'Variant' "$record" && fail "a standard game carries a Variant tag: $(cat "$record")"
moves=$(grep -v '^\[' "$record" | grep -o '[0-9]*\. ' | wc -l)
clocks=$(grep -o '%clk 0:00:0[0-9]' "$record" | wc -l)
[ "$moves" -ge 1 ] && [ "$clocks" -ge "$moves" ] || fail "$clocks clocks for $moves moves: $(cat "$record")"
reader=pgn-extract
[ -x /usr/games/pgn-extract ] && reader=/usr/games/pgn-extract
"$reader" -s -l"$work/extract.log" "$record" >"$work/extract.pgn" || fail "pgn-extract failed"
grep -qi "error\|illegal\|unknown" "$work/extract.log" && fail "pgn-extract: $(cat "$work/extract.log")"
echo "ok: ended on time after $moves move pairs"
