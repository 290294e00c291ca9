#!/usr/bin/env bash
# Makes the Debian package from the build as it is (CPack installs it into its
# own folder; nothing is built again), checks its control fields and file
# list, installs it into a scratch root with dpkg --root, runs the game from
# there with installed_game.sh, and removes it again without a trace.
# usage: package_test.sh BUILD_DIR VERSION
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

start=$SECONDS
cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack"; }
echo "cpack took $((SECONDS - start)) s"
deb=$(ls "$scratch"/out/chess3d_"$version"_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { ls -R "$scratch/out"; fail "no chess3d_${version}_*.deb"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = chess3d ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
# The libraries the programs link, found by dpkg-shlibdeps (by name without
# their version), and what the game reads at run time.
for dep in libc6 libstdc++ libglut libglew libpng libglu fonts-dejavu-core libgl1-mesa-dri; do
    [[ ", $depends" == *", $dep"* || "$depends" == *"| $dep"* ]] || fail "Depends lacks $dep: $depends"
done
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$scratch/files"
for f in ./usr/bin/chess ./usr/bin/chess-server ./usr/bin/chess-engine ./usr/share/chess3d/settings ./usr/share/chess3d/board.png \
         ./usr/share/chess3d/models/blackpawn_shadow.obj ./usr/share/applications/chess3d.desktop \
         ./usr/share/icons/hicolor/256x256/apps/chess3d.png ./usr/share/man/man6/chess.6.gz \
         ./usr/lib/systemd/system/chess-server.service ./usr/share/doc/chess3d/README.md; do
    grep -qx -- "$f" "$scratch/files" || fail "not in the package: $f"
done
outside=$(grep -v '^\./usr/' "$scratch/files" | grep -v '^\./$')
[ -z "$outside" ] || fail "files outside /usr: $outside"

# A root of its own with an empty dpkg database; the dependencies are the
# machine's, not the root's.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
"$(dirname "$0")/installed_game.sh" "$root" "$version" || exit 1
dpkg --root="$root" --force-not-root --log=/dev/null --purge chess3d >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg --purge"; }
left=$(find "$root/usr" -type f 2>/dev/null)
[ -z "$left" ] || fail "files left after removal: $left"
echo "package $(basename "$deb") installed, ran and was removed"
