#!/usr/bin/env bash
# Two real games on one display, "serve" and "connect", join each other over
# loopback; the key for one computer move is pressed alternately in the two
# windows until MOVES moves have been applied by the server.
# usage: e2e_keys.sh CHESS_BINARY RUN_DIR [MOVES]
set -u
binary=$1
rundir=$2
moves=${3:-6}
work=$(mktemp -d)
cd "$rundir" || exit 1

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- serve log"; grep -v '^GL_' "$work/serve.log" | tail -20
    echo "--- connect log"; grep -v '^GL_' "$work/connect.log" | tail -20
    exit 1
}

# Waits up to $2 tenths of a second for the command in $1 to succeed.
wait_for() {
    for _ in $(seq 1 "$2"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

# The game sets no process id on its window, so each window is told apart by
# the order in which they appear.
chess_windows() { xdotool search --name '^chess$' 2>/dev/null | sort; }
applied() { grep -c '^board changed' "$work/serve.log"; }
refused() { cat "$work/serve.log" "$work/connect.log" | grep -c '^Move okay? 0'; }

"$binary" serve >"$work/serve.log" 2>&1 &
pids+=($!)
serve_pid=$!
wait_for 'grep -q "started server" "$work/serve.log"' 100 || fail "server did not start"
wait_for '[ -n "$(chess_windows)" ]' 100 || fail "no window for the server side"
serve_window=$(chess_windows | head -1)
"$binary" connect 127.0.0.1 >"$work/connect.log" 2>&1 &
pids+=($!)
connect_pid=$!
wait_for 'grep -q "Connection established" "$work/serve.log" && grep -q "Connection established" "$work/connect.log"' 150 ||
    fail "the two players did not join"
wait_for '[ "$(chess_windows | wc -l)" -ge 2 ]' 100 || fail "no window for the connecting side"
connect_window=$(chess_windows | grep -v "^$serve_window\$" | head -1)
windows=("$serve_window" "$connect_window")

turn=0
presses=0
while [ "$(applied)" -lt "$moves" ]; do
    before=$(applied)
    refusals=$(refused)
    xdotool key --window "${windows[$turn]}" a 2>/dev/null
    presses=$((presses + 1))
    [ $presses -le $((moves * 2 + 2)) ] || fail "too many key presses for $moves moves"
    kill -0 $serve_pid && kill -0 $connect_pid || fail "a game ended early"
    # The side on turn moves; the other's request is refused and nothing changes.
    wait_for '[ "$(applied)" -gt "$before" ] || [ "$(refused)" -gt "$refusals" ]' 50
    turn=$((1 - turn))
done
kill -0 $serve_pid && kill -0 $connect_pid || fail "a game ended early"
echo "$(applied) moves applied with $presses key presses"
