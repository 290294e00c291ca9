#!/usr/bin/env bash
# --replay: files that are not games, or that hold a move the rules forbid, or
# a game (--game N) the file does not hold, are refused with a message naming
# the line or the games, a nonzero status and no window;
# a recorded game opens on its start position, and the Right key steps
# through it to the result banner, Left and Home back.
# usage: e2e_replay.sh CHESS_BINARY RUN_DIR
binary=$1
cd "$2" || exit 1
. "$(dirname "$0")/e2e_lib.sh"

tags='[Event "?"]
[Site "?"]
[Date "????.??.??"]
[Round "?"]
[White "Anna"]
[Black "Bob"]
[Result "0-1"]
'
printf '%s\n1. f3 e5 2. g4 Qh4# 0-1\n' "$tags" >"$work/mate.pgn"
printf '%s\n1. f3 e5\n2. O-O Qh4# 0-1\n' "$tags" >"$work/castles.pgn"  # the king's bishop and knight stand between
printf '%s\n1. e4 e5 2. e8 0-1\n' "$tags" >"$work/jump.pgn"
printf '[Event "?"]\n[Site "?"]\n[Date 2024]\n' >"$work/broken.pgn"  # an unquoted value

# refused FILE LINE: exits nonzero, names FILE:LINE on standard error, opens no window.
refused() {
    local before status
    before=$(xdotool search --name '^chess$' 2>/dev/null | wc -l)
    timeout 20 "$binary" --replay "$work/$1" >"$work/refused.out" 2>"$work/refused.err"
    status=$?
    [ $status -ne 0 ] && [ $status -ne 124 ] || fail "$1: status $status"
    grep -q "$1:$2:" "$work/refused.err" || fail "$1: no message naming line $2: $(cat "$work/refused.err")"
    [ "$(xdotool search --name '^chess$' 2>/dev/null | wc -l)" -eq "$before" ] || fail "$1: a window opened"
}
refused castles.pgn 10
refused jump.pgn 9
refused broken.pgn 3
printf '%s\n1. f3 e5 2. g4 Qh4# 0-1\n\n%s\n1. e4 0-1\n' "$tags" "$tags" >"$work/two.pgn"
timeout 20 "$binary" --replay "$work/two.pgn" --game 3 2>"$work/refused.err" && fail "a third game of two was shown"
grep -q "two.pgn: there is no game 3: the file holds 2 games" "$work/refused.err" ||
    fail "no message naming the games of the file: $(cat "$work/refused.err")"
timeout 20 "$binary" --replay "$work/missing.pgn" 2>"$work/refused.err" && fail "a missing file was shown"
grep -q "missing.pgn" "$work/refused.err" || fail "the missing file is not named"

# Pixels of the banner's gold headline (head-up y 0.4 to 0.78).
gold() {
    import -window "$window" -crop 360x60+140+55 -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]' '/^[0-9]+,[0-9]+:/ { if ($3 > 200 && $4 > 160 && $5 < 120) n++ } END { print n + 0 }'
}
start replay "$binary" --replay "$work/mate.pgn"
new_window || fail "no window for the replay"
sleep 1
[ "$(gold)" -lt 20 ] || fail "a banner at the start"
for _ in 1 2 3 4; do
    xdotool key --window "$window" Right 2>/dev/null
    sleep 0.3
done
wait_for '[ "$(gold)" -gt 50 ]' 50 || fail "no banner at the end of the game"
xdotool key --window "$window" Left 2>/dev/null
wait_for '[ "$(gold)" -lt 20 ]' 50 || fail "the banner stayed a move before the end"
xdotool key --window "$window" Home 2>/dev/null
xdotool key --window "$window" End 2>/dev/null
wait_for '[ "$(gold)" -gt 50 ]' 50 || fail "End did not go to the end"
grep -q "special key" "$work/replay.log" || fail "no arrow key reached the game"
echo "three bad files refused by line, a missing one by name; the game stepped to its banner and back"
