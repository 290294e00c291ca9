#!/usr/bin/env bash
# A local game played with the mouse as a person does: both sides move by
# clicks on the squares until white's pawn takes black's pawn, which then
# shows as a white piece on that square.
# usage: e2e_mouse_local.sh CHESS_BINARY RUN_DIR
binary=$1
cd "$2" || exit 1
. "$(dirname "$0")/e2e_lib.sh"

start game "$binary"
wait_for '[ "$(count game "Connection established")" -ge 2 ]' 150 || fail "the two local players did not join"
new_window || fail "no game window"
sleep 1  # first frames

moves=0
# move FROM_ROW FROM_COL TO_ROW TO_COL
move() {
    click_move game "$window" 0 "$@" || fail "move $1 $2 to $3 $4 was not made"
    moves=$((moves + 1))
}

move 6 4 4 4  # white pawn two squares
move 1 3 3 3  # black pawn two squares
before=$(brightness "$window" 3 3 0 0.1)
move 4 4 3 3  # white pawn takes
[ -n "$before" ] || fail "could not read the screen"
# A capture is animated for two seconds; then the white piece stands there.
turned_white() {
    after=$(brightness "$window" 3 3 0 0.1)
    [ -n "$after" ] && [ "$after" -gt $((before + 60)) ]
}
wait_for turned_white 100 || fail "square 3 3 did not turn to the white piece ($before -> ${after:-nothing})"
echo "$moves moves made with the mouse; the capture shows ($before -> $after)"
