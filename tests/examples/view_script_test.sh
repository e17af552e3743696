#!/usr/bin/env bash
# scripts/view without a display, on the viewer and maps of a build with the
# tests (TILEMAP_VIEW_BUILT), called from a directory of its own as a user
# calls it from a map's folder:
#   - a map named by a path from that directory is looked at, and so is a
#     map built beside the game, named alone;
#   - a map that is missing or broken ends the script with the viewer's own
#     message and status 1, also when the viewer ends while the script
#     drives its window (a large picture keeps it up a while first), and
#     never with an X error.
#
#   view_script_test.sh VIEW BUILD_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VIEW BUILD_DIR" >&2
  exit 2
fi
view=$(realpath "$1")
build=$(realpath "$2")

work=$(mktemp -d)
# shellcheck source=../harness/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness/xvfb.sh"
require_tools Xvfb xdotool xwininfo /usr/bin/import
trap 'rm -rf "$work"' EXIT

# A 24-bit BMP of $2 x $2 pixels (a multiple of 4: rows need no padding),
# all black, in file $1.
write_bmp() {
  local side=$2 row_bytes=$(($2 * 3)) data
  data=$((row_bytes * side))
  le32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/'; }
  {
    printf 'BM%b\0\0\0\0\x36\0\0\0' "$(le32 $((54 + data)))"
    printf '\x28\0\0\0%b%b\x01\0\x18\0\0\0\0\0%b' "$(le32 "$side")" "$(le32 "$side")" \
      "$(le32 "$data")"
    printf '\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0'
    head -c "$data" /dev/zero
  } >"$1"
}

# Runs scripts/view with arguments $@ from $work/caller: status in $status,
# stdout and stderr in $work/out and $work/err.
run_view() {
  status=0
  (
    cd "$work/caller"
    unset DISPLAY
    TILEMAP_VIEW_BUILT=$build timeout 120 "$view" "$@"
  ) >"$work/out" 2>"$work/err" || status=$?
}

expect_viewer_message() {  # MESSAGE ARGS...
  local message=$1
  shift
  run_view "$@"
  [ "$status" = 1 ] || fail "$*: status $status, not 1: $(cat "$work/err")"
  if grep -qi "X Error\|BadWindow" "$work/err"; then
    fail "$*: an X error instead of the viewer's message: $(cat "$work/err")"
  fi
  [ "$(cat "$work/err")" = "$message" ] ||
    fail "$*: stderr is '$(cat "$work/err")', not '$message'"
  echo "$*: $message"
}

expect_looked_at() {  # MAP_SHOWN ARGS...
  local shown=$1
  shift
  rm -f "$build/view-screenshot.png"
  run_view "$@"
  [ "$status" = 0 ] || fail "$*: status $status: $(cat "$work/err")"
  grep -q "^$shown  layer 0 " "$work/out" || fail "$*: no status line for $shown: $(cat "$work/out")"
  [ -s "$build/view-screenshot.png" ] || fail "$*: no screenshot"
  echo "$*: looked at, $(grep "^$shown  layer 0 " "$work/out")"
}

mkdir -p "$work/caller/maps"
cp "$build/game/test.FMP" "$work/caller/maps/level.fmp"
: >"$work/caller/empty.fmp"
write_bmp "$work/caller/large.bmp" 3000

expect_viewer_message \
  "viewer: missing.fmp: cannot open the file: No such file or directory" missing.fmp
expect_viewer_message \
  "viewer: missing.fmp: cannot open the file: No such file or directory" missing.fmp large.bmp
expect_viewer_message "viewer: empty.fmp: not an FMP map: the file is empty" empty.fmp
expect_looked_at level.fmp maps/level.fmp  # the viewer shows the name without its directory
expect_looked_at test.FMP test.FMP
echo "scripts/view: every case as expected"
