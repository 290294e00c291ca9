#!/usr/bin/env bash
# Dragging a piece in a local game with real pointer events: pressed on
# white's e-pawn and moved, the pawn leaves its square and shows under the
# pointer; dropped on a square it cannot reach it goes back; dropped on e4 it
# moves there. Then black answers on the move line: an illegal move is
# refused with its reason and the line stays open for the next try.
# usage: e2e_drag.sh CHESS_BINARY RUN_DIR
binary=$1
cd "$2" || exit 1
. "$(dirname "$0")/e2e_lib.sh"

LIFT=0.08  # how high a dragged piece floats (window/input.cpp)

start game "$binary"
wait_for '[ "$(count game "Connection established")" -ge 2 ]' 150 || fail "the two local players did not join"
new_window || fail "no game window"
sleep 1  # first frames

shot() { import -window "$window" "$work/$1.png" 2>/dev/null; }
# The pointer where a lifted piece's foot stands over the centre of ROW COL.
pointer_over() { square_xy "$1" "$2" 0 "$LIFT"; }
# changed A B ROW COL HEIGHT: whether a piece came or went between the shots
# A and B on ROW COL, its foot HEIGHT above the board: more than a third of a
# box on the piece's body differs. One pixel would not do: a piece's shading
# runs from black to white.
changed() {
    local xy box n
    xy=$(square_xy "$3" "$4" 0 "$(awk -v h="$5" 'BEGIN { print h + 0.1 }')")
    set -- "$1" "$2" $xy
    box="14x14+$(($3 - 7))+$(($4 - 7))"
    convert "$work/$1.png" -crop "$box" +repage "$work/box1.png"
    convert "$work/$2.png" -crop "$box" +repage "$work/box2.png"
    n=$(compare -metric AE -fuzz 12% "$work/box1.png" "$work/box2.png" null: 2>&1)
    [ "${n%%.*}" -gt 65 ] 2>/dev/null
}

shot start
# Press on e2 and carry the pawn over c3.
xdotool mousemove --window "$window" $(square_xy 6 4 0) mousedown 1
sleep 0.2
xdotool mousemove --window "$window" $(pointer_over 5 3)
sleep 0.2
xdotool mousemove --window "$window" $(pointer_over 5 2)
following() { shot held && changed start held 5 2 "$LIFT" && changed start held 6 4 0; }
wait_for following 30 || fail "the pawn did not leave e2 to follow the pointer over c3"
echo "dragged: the pawn left e2 and floats over c3 under the pointer"

# Dropped on e5, which it cannot reach: back on e2, nothing sent.
before=$(count game "^board changed")
xdotool mousemove --window "$window" $(pointer_over 3 4) mouseup 1
back() { shot back && ! changed start back 6 4 0 && ! changed start back 5 2 "$LIFT"; }
wait_for back 30 || fail "the pawn did not go back to e2"
sleep 0.5
[ "$(count game "^board changed")" -eq "$before" ] || fail "a drop on an illegal square made a move"
echo "dropped on e5: back on e2, no move"

# Dropped on e4: the move is made and, once its animation is over, the pawn stands there.
xdotool mousemove --window "$window" $(square_xy 6 4 0) mousedown 1
sleep 0.2
xdotool mousemove --window "$window" $(pointer_over 5 4)
sleep 0.2
xdotool mousemove --window "$window" $(pointer_over 4 4) mouseup 1
wait_for '[ "$(count game "^board changed")" -gt "$before" ]' 50 || fail "the drop on e4 made no move"
arrived() { shot moved && changed start moved 4 4 0 && changed start moved 6 4 0; }
wait_for arrived 50 || fail "the pawn is not on e4"
echo "dropped on e4: the pawn stands there"

before=$(count game "^board changed")
xdotool key --window "$window" Tab type --window "$window" "Nd5"
xdotool key --window "$window" Return
wait_for '[ "$(count game "move line: Nd5 is not legal here")" -ge 1 ]' 30 || fail "Nd5 was not refused"
xdotool key --window "$window" BackSpace BackSpace BackSpace
xdotool type --window "$window" "e7e5"
xdotool key --window "$window" Return
wait_for '[ "$(count game "^board changed")" -gt "$before" ]' 50 || fail "e7e5 typed on the move line made no move"
echo "typed: Nd5 refused, e7e5 played"
