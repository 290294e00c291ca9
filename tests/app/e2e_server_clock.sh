#!/usr/bin/env bash
# A blitz game on the dedicated server's clock between two windows: white
# moves by mouse, black never does, so the server ends the game on black's
# time by itself and both windows say that white won on time. With SHOTS, a
# screenshot of each window at the end goes there (white.png, black.png).
# usage: e2e_server_clock.sh CHESS_BINARY RUN_DIR SERVER_BINARY PORT CONTROL [SHOTS]
binary=$1
rundir=$2
server=$3
port=$4
control=$5
shots=${6:-}
cd "$rundir" || exit 1
. "$(dirname "$0")/e2e_lib.sh"

start server "$server" --port "$port" --time "$control"
wait_for '[ "$(count server "listening on port")" -ge 1 ]' 100 || fail "the dedicated server did not listen"
start first "$binary" connect 127.0.0.1 "$port"
new_window || fail "no window for the first player"
first_window=$window
start second "$binary" connect 127.0.0.1 "$port"
new_window || fail "no window for the second player"
second_window=$window
seat_side_by_side first "$first_window" second "$second_window"
click_move "$white_log" "$white_window" 0 6 4 4 4 || fail "white's first move was not made"

# Black's whole base time runs out (the control's minutes), then a little.
minutes=${control%%+*}
tenths=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 600 + 100 }')
wait_for 'grep -q "result: White wins on time" "$work/$black_log.log"' "$tenths" ||
    fail "black's window did not say that white won on time"
wait_for 'grep -q "result: White wins on time" "$work/$white_log.log"' 50 ||
    fail "white's window did not say that white won on time"
if [ -n "$shots" ]; then
    sleep 1  # the banner's first frames
    import -window "$white_window" "$shots/white.png" 2>/dev/null
    import -window "$black_window" "$shots/black.png" 2>/dev/null
fi
echo "ok: the server ended the game on black's time; both windows say so"
