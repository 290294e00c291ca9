#!/usr/bin/env bash
# A standard game on a short clock in one window: white moves by mouse, black
# never does, so the game ends on black's time by itself, the window says who
# won on time, and the record is standard PGN with its TimeControl and a clock
# after every move, which pgn-extract reads without a complaint. (Computer
# players on both sides could mate before the flag falls.)
# usage: e2e_clock.sh CHESS_BINARY RUN_DIR
binary=$1
cd "$2" || exit 1
. "$(dirname "$0")/e2e_lib.sh"

start local "$binary" --rules standard --time 0.2+0
wait_for '[ "$(count local "Connection established")" -ge 2 ]' 150 || fail "the two local players did not join"
new_window || fail "no game window"
sleep 1  # first frames
click_move local "$window" 0 6 4 4 4 || fail "white's first move was not made"
wait_for 'grep -q "result: White wins on time" "$work/local.log"' 400 ||
    fail "the game did not end on black's time"
record=$(ls "$work"/data/chess3d/games/*.pgn 2>/dev/null | head -1)
[ -n "$record" ] || fail "no record"
grep -q '^\[TimeControl "12+0"\]' "$record" || fail "no TimeControl tag: $(cat "$record")"
grep -q '^\[Termination "time forfeit"\]' "$record" || fail "no time forfeit: $(cat "$record")"
grep -q 'Variant' "$record" && fail "a standard game carries a Variant tag: $(cat "$record")"
moves=$(grep -v '^\[' "$record" | grep -o '[0-9]*\. ' | wc -l)
clocks=$(grep -o '%clk 0:00:[0-9][0-9]' "$record" | wc -l)
[ "$moves" -ge 1 ] && [ "$clocks" -ge "$moves" ] || fail "$clocks clocks for $moves moves: $(cat "$record")"
reader=pgn-extract
[ -x /usr/games/pgn-extract ] && reader=/usr/games/pgn-extract
"$reader" -s -l"$work/extract.log" "$record" >"$work/extract.pgn" || fail "pgn-extract failed"
grep -qi "error\|illegal\|unknown" "$work/extract.log" && fail "pgn-extract: $(cat "$work/extract.log")"
echo "ok: ended on time after $moves move pairs"
