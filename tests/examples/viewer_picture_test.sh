#!/usr/bin/env bash
# The README's picture of the viewer (docs/viewer.png, made by
# `scripts/view --readme-picture`) shows what the module draws: below the
# line of text, the showcase's bottom-right corner drawn row by row, at one
# of the ticks of its animations' cycle.
#
#   viewer_picture_test.sh PICTURE MAPTOOL ASSET_DIR
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 PICTURE MAPTOOL ASSET_DIR" >&2; exit 2; }
picture=$1 maptool=$2 assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
text_h=16 view_w=640 view_h=464
cycle=32 # the showcase's water: 4 frames of 8 ticks

size=$(/usr/bin/convert "$picture" -format '%wx%h' info:)
[ "$size" = 640x480 ] || fail "$picture is $size, not the viewer's 640x480"
/usr/bin/convert "$picture" -crop "${view_w}x${view_h}+0+$text_h" +repage "$work/shown.png"
read -r columns rows < <("$maptool" info "$assets/showcase.FMP" | awk '$1 == "size" { print $2, $4 }')
window="$((columns * 32 - view_w)),$((rows * 32 - view_h)),$view_w,$view_h"
for tick in $(seq 0 $((cycle - 1))); do
  "$maptool" render "$assets/showcase.FMP" -o "$work/drawn.png" --window "$window" --rows \
    --parallax "$assets/parallax.bmp" --ticks "$tick" >/dev/null
  if [ "$(/usr/bin/compare -metric AE "$work/shown.png" "$work/drawn.png" null: 2>&1 || true)" = 0 ]; then
    echo "PASS: $picture shows window $window at tick $tick of the cycle"
    exit 0
  fi
done
fail "$picture is not the showcase as drawn now: make it again with scripts/view --readme-picture"
