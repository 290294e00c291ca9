#!/usr/bin/env bash
# Starts the game in "no game" mode, checks that it opens a window titled
# "chess" and keeps running, then stops it.
set -u
binary=$1
rundir=$2
cd "$rundir" || exit 1
log=$(mktemp)
home=$(mktemp -d)
# The settings the game makes on its first start go to a scratch folder.
XDG_CONFIG_HOME="$home" "$binary" nogame >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$log" "$home"' EXIT
found=0
for _ in $(seq 1 50); do
    if ! kill -0 $pid 2>/dev/null; then
        wait $pid
        echo "the game exited early with status $?"
        grep -v '^GL_' "$log" | tail -20
        exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -q '"chess"'; then
        found=1
        break
    fi
    sleep 0.2
done
[ $found = 1 ] || { echo "no window titled chess"; exit 1; }
sleep 1
kill -0 $pid 2>/dev/null || { echo "the game exited after opening its window"; exit 1; }
echo "window open and running"
