#!/usr/bin/env bash
# The icons kept in data/icons/ are what the line-up tool renders from the
# knight today: a change to the knight, its textures or the icon view that
# was not followed by scripts/render_icons.sh fails here. The rasteriser may
# differ a little from the one that made them, hence the 30 dB floor.
# usage: icon_test.sh PIECE_LINEUP PICTURE_DIFF ICON_DIR
lineup=$1
diff=$2
icons=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
for size in 48 128 256; do
    "$lineup" --icon "$size" "$out/$size.png" >/dev/null || { echo "the icon of $size pixels was not rendered"; exit 1; }
    verdict=$("$diff" "$out/$size.png" "$icons/chess3d-$size.png")
    psnr=$(echo "$verdict" | awk '{ print $2 }')
    echo "$size: $verdict"
    [ "$psnr" = inf ] || awk -v p="$psnr" 'BEGIN { exit !(p >= 30) }' ||
        { echo "data/icons/chess3d-$size.png is out of date: run scripts/render_icons.sh"; status=1; }
done
exit $status
