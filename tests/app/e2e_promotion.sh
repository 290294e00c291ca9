#!/usr/bin/env bash
# A standard local game played with the mouse up to white's pawn reaching the
# last row: the window asks which piece, showing the four models, and a click
# on the knight promotes to a knight, as the record says.
# usage: e2e_promotion.sh CHESS_BINARY RUN_DIR [SCREENSHOT.png]
binary=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
shot=${3:+$(realpath "$3")}
cd "$2" || exit 1
. "$here/e2e_lib.sh" || exit 1

start game "$binary" --rules standard
wait_for '[ "$(count game "Connection established")" -ge 2 ]' 150 || fail "the two local players did not join"
new_window || fail "no game window"
sleep 1  # first frames

# 1. h4 g5 2. hxg5 Nf6 3. g6 a6 4. g7 a5 5. g8, as rows and columns (white's
# pieces on row 7, columns a to h as 0 to 7).
for m in "6 7 4 7" "1 6 3 6" "4 7 3 6" "0 6 2 5" "3 6 2 6" "1 0 2 0" "2 6 1 6" "2 0 3 0"; do
    # shellcheck disable=SC2086
    click_move game "$window" 0 $m || fail "move $m was not made"
done
click_square "$window" 1 6 0
sleep 1
click_square "$window" 0 6 0
wait_for '[ "$(count game "^promotion: choose")" -ge 1 ]' 50 || fail "no promotion choice"
sleep 0.5  # the choice drawn
[ -n "$shot" ] && import -window "$window" "$shot"

# The knight's cell, the last of four across the top of the view.
before=$(count game "^board changed")
xdotool mousemove --window "$window" 462 100 click 1 2>/dev/null
wait_for '[ "$(count game "^board changed")" -gt "$before" ]' 50 || fail "the click promoted nothing"
# The record learns the piece chosen from the board after the promotion,
# which black's next move (a5-a4) brings.
click_move game "$window" 0 3 0 4 0 || fail "black's move after the promotion was not made"
record=$(ls "$work"/data/chess3d/games/*.pgn 2>/dev/null | head -1)
wait_for 'grep -q "g8=N" "$record"' 50 || fail "no knight promotion in the record: $(cat "$record")"
echo "ok: promoted to a knight by a click"
