#!/usr/bin/env bash
# The game as installed under ROOT (a DESTDIR staging folder or an unpacked
# package), with nothing else to lean on: the version and help of the three
# programs, the engine answering UCI, the desktop entry, then the game started from another working
# directory with a fresh home. It must open its window, make the player's
# settings, load every model from the installed data folder and draw the
# board.
# usage: installed_game.sh ROOT VERSION     (the programs in ROOT/usr/bin)
root=$(realpath "$1")
version=$2
. "$(dirname "$0")/../app/e2e_lib.sh"
bin=$root/usr/bin
data=$root/usr/share/chess3d

for program in chess chess-server chess-engine; do
    first=$("$bin/$program" --version | head -1)
    [ "$first" = "$program $version" ] || fail "$program --version says '$first'"
    "$bin/$program" --help | grep -q -- '--version' || fail "$program --help does not list --version"
done
"$bin/chess" --help | grep -q -- '--data-dir DIR' || fail "chess --help does not list --data-dir"
printf 'uci\nquit\n' | "$bin/chess-engine" | grep -qx uciok || fail "chess-engine does not answer uci"
desktop-file-validate "$root/usr/share/applications/chess3d.desktop" || fail "the desktop entry is not valid"

mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || fail "no scratch folder"
export HOME=$work/home
start game env -u "CHESS3D_DATA_DIR" "$bin/chess" nogame
new_window || fail "no game window"
wait_for '[ "$(count game "^ntri ")" -ge 12 ]' 150 || fail "not every model was loaded"
for team in black white; do
    for kind in rook knight bishop king queen pawn; do
        grep -qx "loading $data/models/$team$kind.obj" "$work/game.log" || fail "$team $kind not loaded from $data"
    done
done
grep -q "no transformations file\|no settings file\|no game data" "$work/game.log" && fail "a data file is missing"
[ -f "$XDG_CONFIG_HOME/chess3d/settings" ] || fail "no player's settings in $XDG_CONFIG_HOME"
[ "$(ls -A "$work/elsewhere")" = "" ] || fail "the game wrote into its working directory"

# Two neighbouring empty squares show the board image's light and dark squares.
sleep 1
drawn() {
    light=$(brightness "$window" 3 3 0 0)
    dark=$(brightness "$window" 3 4 0 0)
    [ -n "$light" ] && [ -n "$dark" ] && [ $((light - dark)) -gt 60 -o $((dark - light)) -gt 60 ]
}
wait_for drawn 50 || fail "no board drawn (squares ${light:-?} and ${dark:-?})"
echo "the installed game runs from $PWD: 12 models from $data, board squares $light and $dark"
