#!/usr/bin/env bash
# Two players on one display, "serve" and "connect", as people play: a chat
# line typed in one window shows up in the other's chat box, the options panel
# opens with the backquote key and its "shadows" box takes a click, and the
# players click through the shortest mate until the server ends the game.
# usage: e2e_network.sh CHESS_BINARY RUN_DIR
binary=$1
cd "$2" || exit 1
. "$(dirname "$0")/e2e_lib.sh"

start serve "$binary" serve
wait_for '[ "$(count serve "about to accept")" -ge 1 ]' 200 || fail "the server did not listen"
new_window || fail "no window for serve"
serve_window=$window
start connect "$binary" connect 127.0.0.1
new_window || fail "no window for connect"
connect_window=$window
# Side by side, so that neither hides the other's pixels. Who plays which
# side: the server seats them at random.
seat_side_by_side serve "$serve_window" connect "$connect_window"
white=$white_window black=$black_window

# Chat: the box of the other window is hidden until a text arrives.
pixel_sum() { import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | awk -F'[(),]' '/^0,0:/ { print int($3) + int($4) + int($5); exit }'; }
chat_before=$(pixel_sum "$black" 320 372)
xdotool key --window "$white" t 2>/dev/null
xdotool type --window "$white" --delay 20 "hello over there" 2>/dev/null
xdotool key --window "$white" Return 2>/dev/null
[ -n "$chat_before" ] || fail "could not read the screen"
chat_shown() {
    chat_after=$(pixel_sum "$black" 320 372)
    [ -n "$chat_after" ] && [ "$chat_before" != "$chat_after" ]
}
wait_for chat_shown 50 || fail "the chat line did not show in the other window ($chat_before -> ${chat_after:-nothing})"

# Options panel: backquote shows it; a click on the shadows box marks it.
board_there=$(pixel_sum "$white" 232 251)
xdotool key --window "$white" grave 2>/dev/null
wait_for '[ "$(pixel_sum "$white" 232 251)" != "$board_there" ]' 50 || fail "the options panel did not open"
box_before=$(pixel_sum "$white" 232 251)
xdotool mousemove --window "$white" 232 251 click 1 2>/dev/null
box_changed() {
    box_after=$(pixel_sum "$white" 232 251)
    [ -n "$box_after" ] && [ "$box_before" != "$box_after" ]
}
[ -n "$box_before" ] && wait_for box_changed 50 || fail "the shadows box did not change ($box_before -> ${box_after:-nothing})"
xdotool key --window "$white" grave 2>/dev/null

# The shortest mate, clicked square by square in the window of the side to move.
move() {
    click_move serve "$@" || fail "move $3 $4 to $5 $6 was not made"
}
move "$white" 0 6 5 5 5  # white f-pawn one square
move "$black" 1 1 4 3 4  # black e-pawn two squares
move "$white" 0 6 6 4 6  # white g-pawn two squares
move "$black" 1 0 3 4 7  # black queen: mate
wait_for 'grep -q "GAME IS OVER" "$work/serve.log"' 50 || fail "the server did not end the game"
echo "chat shown, options box toggled, game over after 4 moves"
