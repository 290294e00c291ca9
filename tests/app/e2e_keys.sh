#!/usr/bin/env bash
# Two players join each other over loopback and move by key presses alone: the
# key for one computer move is pressed alternately in the two windows until
# MOVES moves have been made. With a SERVER binary the game is hosted by the
# dedicated server on PORT (the public server, which pairs the two windows)
# and both windows connect to it; otherwise one window serves and the other
# connects.
# usage: e2e_keys.sh CHESS_BINARY RUN_DIR MOVES [SERVER_BINARY PORT]
binary=$1
rundir=$2
moves=$3
server=${4:-}
port=${5:-}
cd "$rundir" || exit 1
. "$(dirname "$0")/e2e_lib.sh"

# A player connecting before the host listens is refused, as a person would
# be: each connection waits for the host's first "about to accept".
if [ -n "$server" ]; then
    start server "$server" --port "$port"
    wait_for '[ "$(count server "listening on port")" -ge 1 ]' 100 || fail "the dedicated server did not listen"
    start first "$binary" connect 127.0.0.1 "$port"
else
    start first "$binary" serve
    wait_for '[ "$(count first "about to accept")" -ge 1 ]' 200 || fail "the serving player did not listen"
fi
new_window || fail "no window for the first player"
first_window=$window
start second "$binary" connect 127.0.0.1 ${port:+"$port"}
new_window || fail "no window for the second player"
second_window=$window
wait_for '[ "$(count first "Connection established")" -ge 1 ] && [ "$(count second "Connection established")" -ge 1 ]' 200 ||
    fail "the two players did not join"

applied() { count first "^board changed"; }
refused() { cat "$work/first.log" "$work/second.log" | grep -c '^Move okay? 0'; }
windows=("$first_window" "$second_window")
turn=0
presses=0
while [ "$(applied)" -lt "$moves" ]; do
    before=$(applied)
    refusals=$(refused)
    xdotool key --window "${windows[$turn]}" a 2>/dev/null
    presses=$((presses + 1))
    [ $presses -le $((moves * 2 + 2)) ] || fail "too many key presses for $moves moves"
    # The side on turn moves; the other's request is refused and nothing changes.
    # The six-ply search may take several seconds in the sanitizer build.
    wait_for '[ "$(applied)" -gt "$before" ] || [ "$(refused)" -gt "$refusals" ]' 300 || fail "no answer to a key press"
    turn=$((1 - turn))
done
echo "$(applied) moves made with $presses key presses"
