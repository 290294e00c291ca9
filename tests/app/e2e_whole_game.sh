#!/usr/bin/env bash
# Two players, "serve" and "connect", play two games through the whole-game
# keys, as people do: two moves clicked on the board, then white resigns with
# R and confirms with y; both windows show the result banner; N in both asks
# for and accepts the rematch, which swaps the sides and clears the banners;
# in the second game white offers a draw with D and black accepts with D.
# Each window keeps its own record of both games.
# usage: e2e_whole_game.sh CHESS_BINARY RUN_DIR
binary=$1
cd "$2" || exit 1
. "$(dirname "$0")/e2e_lib.sh"

XDG_DATA_HOME="$work/serve-data" start serve "$binary" serve
wait_for '[ "$(count serve "about to accept")" -ge 1 ]' 200 || fail "the server did not listen"
new_window || fail "no window for serve"
serve_window=$window
XDG_DATA_HOME="$work/connect-data" start connect "$binary" connect 127.0.0.1
new_window || fail "no window for connect"
connect_window=$window
# Side by side, so that neither hides the other's pixels (needs a screen 1280 wide).
xdotool windowmove "$connect_window" 640 0 2>/dev/null

# joined N: both players have joined N games.
joined() { [ "$(count serve "Connection established")" -ge "$1" ] && [ "$(count connect "Connection established")" -ge "$1" ]; }
# sides N: who plays white in game N (the server seats them at random, then swaps).
sides() {
    if grep "Connection established" "$work/serve.log" | sed -n "${1}p" | grep -q "team:white"; then
        white=$serve_window white_log=serve black=$connect_window black_log=connect
    else
        white=$connect_window white_log=connect black=$serve_window black_log=serve
    fi
}
# Pixels of the banner's gold headline in a window (head-up y 0.4 to 0.78).
gold() {
    import -window "$1" -crop 360x60+140+55 -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]' '/^[0-9]+,[0-9]+:/ { if ($3 > 200 && $4 > 160 && $5 < 120) n++ } END { print n + 0 }'
}
banner_in_both() { [ "$(gold "$white")" -gt 50 ] && [ "$(gold "$black")" -gt 50 ]; }
no_banner() { [ "$(gold "$white")" -lt 20 ] && [ "$(gold "$black")" -lt 20 ]; }
result_in_both() { grep -q "^result: $1" "$work/serve.log" && grep -q "^result: $1" "$work/connect.log"; }

wait_for 'joined 1' 150 || fail "the two players did not join"
sides 1
sleep 1.5  # the black player's view turns half round
no_banner || fail "a banner before the game ended"

click_move serve "$white" 0 6 5 5 5 || fail "white's move was not made"
click_move serve "$black" 1 1 4 3 4 || fail "black's move was not made"

# White resigns: R asks, y confirms.
xdotool key --window "$white" R 2>/dev/null
sleep 0.5
grep -q "resigns" "$work/serve.log" && fail "resigned without the confirmation"
xdotool key --window "$white" y 2>/dev/null
wait_for 'result_in_both "White resigned"' 50 || fail "no result after the resignation"
wait_for banner_in_both 50 || fail "the result banner is not shown in both windows"

# The rematch: asked in one window, accepted in the other.
xdotool key --window "$black" N 2>/dev/null
wait_for 'grep -q "asks for a rematch" "$work/serve.log"' 50 || fail "the rematch was not asked for"
xdotool key --window "$white" N 2>/dev/null
wait_for 'joined 2' 50 || fail "no second game"
first_white=$white
sides 2
[ "$white" != "$first_white" ] || fail "the sides did not swap"
wait_for no_banner 50 || fail "the banner stayed into the next game"

# A draw offered by white and accepted by black.
xdotool key --window "$white" D 2>/dev/null
wait_for 'grep -q "offers a draw" "$work/serve.log"' 50 || fail "the draw was not offered"
xdotool key --window "$black" D 2>/dev/null
wait_for 'result_in_both "Draw by agreement"' 50 || fail "the draw was not agreed"
wait_for banner_in_both 50 || fail "no banner after the draw"

# Each window recorded both games.
for side in serve connect; do
    files=$(ls "$work/$side-data/chess3d/games/"*.pgn 2>/dev/null | wc -l)
    [ "$files" -eq 2 ] || fail "$side recorded $files games, not 2"
    grep -l '^\[Result "0-1"\]' "$work/$side-data/chess3d/games/"*.pgn | xargs grep -q '^1\. f3 e5 0-1' ||
        fail "$side's record of the first game"
    grep -q '^\[Result "1/2-1/2"\]' "$work/$side-data/chess3d/games/"*.pgn || fail "$side's record of the draw"
done
echo "resigned, rematched with the sides swapped, drawn by agreement; both games recorded in both windows"
