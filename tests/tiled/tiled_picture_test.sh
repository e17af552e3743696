#!/usr/bin/env bash
# The README's picture of an exported map (docs/tiled.png) is the showcase
# exported by maptool and drawn by Tiled's tmxrasterizer, and that is what
# maptool render draws of the FMP map.
#
#   tiled_picture_test.sh PICTURE MAPTOOL ASSET_DIR
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 PICTURE MAPTOOL ASSET_DIR" >&2; exit 2; }
picture=$1 maptool=$2 assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
differing() { # pixels that differ between two pictures
  /usr/bin/compare -metric AE "$1" "$2" null: 2>&1 || true
}

export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"
"$maptool" export "$assets/showcase.FMP" "$work/showcase.tmx" >/dev/null
tmxrasterizer "$work/showcase.tmx" "$work/tiled.png"
"$maptool" render "$assets/showcase.FMP" -o "$work/render.png" >/dev/null
[ "$(differing "$work/tiled.png" "$work/render.png")" = 0 ] ||
  fail "tmxrasterizer draws the exported showcase otherwise than maptool render draws it"
[ "$(differing "$picture" "$work/tiled.png")" = 0 ] ||
  fail "$picture is not the exported showcase as Tiled draws it now: make it again with
  maptool export build/game/showcase.FMP /tmp/showcase.tmx && tmxrasterizer /tmp/showcase.tmx $picture"
echo "PASS: $picture is the exported showcase as Tiled draws it, and as maptool renders it"
