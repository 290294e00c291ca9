#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr), checks that
# every part of the game is there, then runs the staged game with
# installed_game.sh. Uses the build as it is: nothing is built again.
# usage: install_test.sh BUILD_DIR VERSION
build=$1
version=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 || { cat "$stage.log"; rm -f "$stage.log"; exit 1; }
rm -f "$stage.log"
missing=0
for f in bin/chess bin/chess-server bin/chess-engine bin/chess3d-piece-lineup bin/chess3d-picture-diff \
         share/chess3d/settings share/chess3d/board.png share/chess3d/models/transformations \
         share/chess3d/models/whiteknight.obj share/chess3d/programs/phong.fp share/chess3d/programs/phong.vp \
         share/applications/chess3d.desktop share/icons/hicolor/48x48/apps/chess3d.png \
         share/icons/hicolor/128x128/apps/chess3d.png share/icons/hicolor/256x256/apps/chess3d.png \
         share/man/man6/chess.6.gz share/man/man6/chess-server.6.gz share/doc/chess3d/README.md \
         lib/systemd/system/chess-server.service; do
    [ -f "$stage/usr/$f" ] || { echo "not installed: /usr/$f"; missing=1; }
done
[ $missing = 0 ] || exit 1
grep -qx 'ExecStart=/usr/bin/chess-server $CHESS_SERVER_OPTIONS' "$stage/usr/lib/systemd/system/chess-server.service" ||
    { echo "the unit does not start /usr/bin/chess-server"; exit 1; }
# systemd reads the unit as it is meant (the staged server in place of the installed one).
if command -v systemd-analyze >/dev/null; then
    sed "s|/usr/bin/chess-server|$stage/usr/bin/chess-server|" "$stage/usr/lib/systemd/system/chess-server.service" \
        >"$stage/chess-server.service"
    systemd-analyze verify --man=no "$stage/chess-server.service" || { echo "the systemd unit is not valid"; exit 1; }
fi
"$(dirname "$0")/installed_game.sh" "$stage" "$version"
