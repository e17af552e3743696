#!/usr/bin/env bash
# The viewer's --watch, in a window under an Xvfb server of its own, on a
# copy of the showcase in a directory of the test's own.  Each map shown is
# compared, pixel for pixel, with what maptool render draws for the window
# that the viewer's line of text names:
#   - the showcase, paused and scrolled to its bottom and right;
#   - the game's level written over it in place: shown at the scroll
#     position clamped to the smaller map, the animations at tick 0;
#   - the showcase written to another file and renamed over it: shown at
#     the same position;
#   - the showcase cut short, written in place: the window shows the failure
#     on its plain background (no map), the keys change nothing, and the
#     line on stdout gives the module's reason, as maptool info does;
#   - the whole showcase again: the map is back where it was scrolled to;
#   - Escape ends it with status 0;
#   - started on a file that fails to load, it waits for a good save;
#   - a map in a missing directory ends it with status 1 and a reason;
#   - --help names --watch, an unknown option gives status 2.
#
#   viewer_watch_test.sh VIEWER ASSET_DIR MAPTOOL
#
# VIEWER may be built with either way of following saves (inotify, or a look
# at the file once a second); ASSET_DIR holds showcase.FMP, test.FMP and
# parallax.bmp.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 VIEWER ASSET_DIR MAPTOOL" >&2
  exit 2
fi
viewer=$(realpath "$1")
assets=$(realpath "$2")
maptool=$(realpath "$3")
convert=/usr/bin/convert # ImageMagick's own, whatever else is on PATH
compare=/usr/bin/compare
import=/usr/bin/import
text_h=16 # the line of text above the map
view_w=640
view_h=464
failure_background="rgb(96,24,24)" # FAILURE_BACKGROUND in examples/viewer/viewer.c
wait_s=15                           # for a save to show

work=$(mktemp -d)
maps=$work/maps
viewer_pid=""
# shellcheck source=../harness/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness/xvfb.sh"
require_tools Xvfb xdotool xwininfo "$convert" "$compare" "$import"

cleanup() {
  stop_program "$viewer_pid"
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# ---- Arguments -------------------------------------------------------------------

"$viewer" --help >"$work/help" || fail "--help gives status $?"
grep -q -- '^usage: viewer \[--watch\] \[MAP \[PICTURE\]\]' "$work/help" &&
  grep -q -- '--watch  ' "$work/help" || fail "--help says: $(cat "$work/help")"
exit_status=0
"$viewer" --watch --zoom level.FMP 2>"$work/err" || exit_status=$?
[ "$exit_status" = 2 ] && grep -q '^usage: viewer' "$work/err" ||
  fail "an unknown option gives status $exit_status and: $(cat "$work/err")"

# ---- Maps and helpers ------------------------------------------------------------

start_xvfb

showcase=$assets/showcase.FMP level=$assets/test.FMP broken=$work/broken.FMP
mkdir "$maps"
cp "$assets/parallax.bmp" "$maps/"
head -c $(($(stat -c %s "$showcase") / 2)) "$showcase" >"$broken"
watched=$maps/level.FMP

# Saves map $1 as the watched file: written in place, or, with "renamed" as
# $2, written beside it and renamed over it, as many editors save.
save() {
  if [ "${2:-}" = renamed ]; then
    cp "$1" "$maps/.level.FMP.new"
    mv "$maps/.level.FMP.new" "$watched"
  else
    cat "$1" >"$watched"
  fi
}

# Starts the viewer on the watched file; stdout in $work/out, stderr in
# $work/err.
start_viewer() {
  : >"$work/out"
  (cd "$maps" && exec "$viewer" --watch level.FMP) >"$work/out" 2>"$work/err" &
  viewer_pid=$!
  find_allegro_window "$viewer_pid" 640x480 ||
    { cat "$work/err" >&2; fail "the viewer ended early"; }
  timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null || true
}

# The viewer's last line of text, one of its values (the word after $1), and
# its last line about a load.
status() { grep '^level\.FMP  layer ' "$work/out" | tail -1 || true; }
value() { status | awk -v name="$1" '{ for (i = 1; i < NF; i++) if ($i == name) print $(i + 1) }'; }
load_lines() { grep -E '^(reloaded|cannot load) ' "$work/out" || true; }
last_load() { load_lines | tail -1; }

# Waits for the line of a load after the $1 seen so far, then for the last
# one to start with $2; a line of text follows a load that succeeds.
wait_for_load() {
  local seen=$1 expected=$2
  for _ in $(seq $((wait_s * 10))); do
    if [ "$(load_lines | wc -l)" -gt "$seen" ] && [[ "$(last_load)" == "$expected"* ]]; then
      [[ "$expected" == cannot* ]] || [[ "$(tail -1 "$work/out")" == "level.FMP  layer "* ]] &&
        return
    fi
    kill -0 "$viewer_pid" 2>/dev/null || { cat "$work/err" >&2; fail "the viewer ended"; }
    sleep 0.1
  done
  fail "no '$expected' within $wait_s s of a save; stdout ends: $(tail -3 "$work/out")"
}

hold() {
  hold_key "$1" "$2"
  sleep 0.3
}

# Holds Escape until the viewer ends, then lets it go through the keyboard
# itself: let go into a window that is gone, it would stay down for the next
# viewer.  The viewer must end with status 0.
quit_with_escape() {
  key_down Escape
  wait_program "$viewer_pid" 10
  timeout 5 xdotool keyup Escape 2>/dev/null || true
  [ "$program_status" = 0 ] || { cat "$work/err" >&2; fail "after Escape the status is $program_status"; }
  viewer_pid=""
}

# Screenshots of the window, as $1: the whole of it, and the map part.
shoot() {
  timeout 10 "$import" -window "$wid" "$1" || fail "no screenshot of the window"
}
shoot_view() {
  shoot "$work/shot.png"
  "$convert" "$work/shot.png" -crop "${view_w}x${view_h}+0+$text_h" +repage "$1"
}

differing() {
  "$compare" -metric AE "$1" "$2" null: 2>&1 || true
}

# The map part of the window equals maptool render of map $1 for the window,
# layer and tick that the line of text names.
expect_map() {
  local x y ticks n
  x=$(value x) y=$(value y) ticks=$(value at)
  [ -n "$y" ] || fail "no scroll position in: $(status)"
  shoot_view "$work/view.png"
  "$maptool" render "$1" -o "$work/expected.png" --window "$x,$y,$view_w,$view_h" \
    --layer "$(value layer)" --parallax "$maps/parallax.bmp" --ticks "${ticks:-0}" \
    >/dev/null || fail "maptool render $1 failed"
  n=$(differing "$work/view.png" "$work/expected.png")
  [ "$n" = 0 ] || fail "$n pixels differ from maptool render of $(basename "$1") for: $(status)"
  echo "$(basename "$1") as the module draws it: $(status)"
}

# The farthest scroll position on map $1, across and down.
max_scroll() {
  "$maptool" info "$1" |
    awk -v w="$view_w" -v h="$view_h" '$1 == "size" { print $2 * 32 - w, $4 * 32 - h }'
}
at_most() { echo $(($1 < $2 ? $1 : $2)); }

# The window shows the failure: the background of the failure screen with
# some text, and no map.  Besides, the last line of stdout names the file
# and the module's reason.
expect_failure() {
  local pixels other reason
  reason=$("$maptool" info "$broken" 2>/dev/null | sed -n 's/^  text   //p' || true)
  [ -n "$reason" ] || fail "maptool info gives no reason for $broken"
  [ "$(last_load)" = "cannot load level.FMP: $reason" ] ||
    fail "after a broken save stdout says '$(last_load)', not the module's reason '$reason'"
  shoot "$work/failure.png"
  pixels=$((640 * 480))
  "$convert" -size 640x480 "xc:$failure_background" "$work/background.png"
  other=$(differing "$work/failure.png" "$work/background.png")
  [ "$other" -gt 0 ] && [ $((other * 20)) -lt "$pixels" ] ||
    fail "$other of $pixels pixels differ from the failure background: no failure shown"
  echo "failure shown ($other pixels of text): $(last_load)"
}

# ---- A designer's session ---------------------------------------------------------

cp "$showcase" "$watched"
start_viewer
for _ in $(seq 50); do [ -n "$(status)" ] && break; sleep 0.1; done
hold p 0.2
hold Down 2.6
hold Right 0.5
read -r _ max_y < <(max_scroll "$showcase")
[[ "$(status)" == *" paused at "* ]] && [ "$(value y)" = "$max_y" ] && [ "$(value x)" -gt 0 ] ||
  fail "P, Down and Right gave: $(status)"
x=$(value x)
expect_map "$showcase"
shoot_view "$work/first.png"

save "$level"
wait_for_load 0 "reloaded level.FMP"
read -r level_x level_y < <(max_scroll "$level")
expected="x $(at_most "$x" "$level_x") y $(at_most "$max_y" "$level_y")"
[[ "$(status)" == *"  $expected  fg  paused at 0  "* ]] ||
  fail "written in place, the level should show at $expected from tick 0: $(status)"
expect_map "$level"
[ "$(differing "$work/first.png" "$work/view.png")" != 0 ] || fail "the saved level looks as before"

save "$showcase" renamed
wait_for_load 1 "reloaded level.FMP"
[[ "$(status)" == *"  $expected  "* ]] || fail "renamed over, the showcase should show at $expected: $(status)"
expect_map "$showcase"
hold Right 0.5
x=$(value x)
[ "$x" -gt 0 ] || fail "Right did not scroll the showcase: $(status)"
scrolled=$(status)

save "$broken"
wait_for_load 2 "cannot load level.FMP: "
expect_failure
hold Left 0.3
hold l 0.2
expect_failure

save "$showcase"
wait_for_load 3 "reloaded level.FMP"
[ "$(status)" = "$scrolled" ] || fail "after the failure the showcase shows at: $(status), not: $scrolled"
expect_map "$showcase"
[ "$(load_lines | wc -l)" = 4 ] || fail "four saves gave these loads: $(load_lines)"

quit_with_escape
echo "Escape: status 0"

# ---- Waiting from the start -------------------------------------------------------

cp "$broken" "$watched"
start_viewer
wait_for_load 0 "cannot load level.FMP: "
expect_failure
save "$level" renamed
wait_for_load 1 "reloaded level.FMP"
expect_map "$level"
quit_with_escape
echo "started on a broken file, then saved: shown; Escape: status 0"

# A map in a directory that does not exist cannot be watched.
exit_status=0
"$viewer" --watch "$work/missing/level.FMP" >/dev/null 2>"$work/err" || exit_status=$?
[ "$exit_status" = 1 ] && grep -q "^viewer: $work/missing/level.FMP: cannot be watched: " "$work/err" ||
  fail "a map in a missing directory gives status $exit_status and: $(cat "$work/err")"
echo "a missing directory: status 1, $(cat "$work/err")"

echo "PASS"
