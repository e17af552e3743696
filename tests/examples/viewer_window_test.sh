#!/usr/bin/env bash
# The viewer example in a window, under an Xvfb server of its own.  Every
# picture of the map is compared, pixel for pixel, with what maptool render
# draws with the module for the same window, layer, drawing mode and
# animation tick, which the viewer's line of text (also printed on stdout)
# names:
#   - the showcase scrolled to its bottom with Down (the scroll stops there);
#   - P pauses the animations, which have run for some ticks by then;
#   - Home puts them back at their start, tick 0;
#   - Right scrolls on; R draws row by row; L goes to layer 1 and back;
#   - the pointer names the cell and block under it, on the showcase and on
#     a staggered map;
#   - Escape ends it with status 0;
#   - a map cut short, or missing, ends it with status 1 and a reason.
#
#   viewer_window_test.sh VIEWER ASSET_DIR MAPTOOL FIXTURE
#
# ASSET_DIR holds showcase.FMP and parallax.bmp; FIXTURE writes the
# staggered and the cut map (tests/viewer_fixture.cpp).
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 VIEWER ASSET_DIR MAPTOOL FIXTURE" >&2
  exit 2
fi
viewer=$(realpath "$1")
assets=$(realpath "$2")
maptool=$(realpath "$3")
fixture=$(realpath "$4")
convert=/usr/bin/convert # ImageMagick's own, whatever else is on PATH
compare=/usr/bin/compare
import=/usr/bin/import
text_h=16 # the line of text above the map
view_w=640
view_h=464
scroll_speed=4

work=$(mktemp -d)
viewer_pid=""
# shellcheck source=../harness/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness/xvfb.sh"
require_tools Xvfb xdotool "$convert" "$compare" "$import"

cleanup() {
  stop_program "$viewer_pid"
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb
"$fixture" "$work" || fail "the fixture maps were not written"

# ---- Helpers -------------------------------------------------------------------

# Starts the viewer in directory $1 with arguments $2...; stdout in
# $work/out, stderr in $work/err.
start_viewer() {
  local dir=$1
  shift
  : >"$work/out"
  (cd "$dir" && exec "$viewer" "$@") >"$work/out" 2>"$work/err" &
  viewer_pid=$!
}

# Waits up to $1 seconds for the viewer to end; sets viewer_status.
wait_viewer() {
  wait_program "$viewer_pid" "$1"
  viewer_status=$program_status
  [[ "$viewer_status" == still* ]] || viewer_pid=""
}

find_window() {
  find_allegro_window "$viewer_pid" 640x480 || { cat "$work/err" >&2; fail "the viewer ended early"; }
}

# Holds key $1 for $2 seconds, then lets the viewer settle.
hold() {
  timeout 5 xdotool keydown --window "$wid" "$1" || fail "cannot press $1"
  sleep "$2"
  key_up "$1"
  sleep 0.3
}

point() {
  timeout 5 xdotool mousemove --window "$wid" "$1" "$2" || fail "cannot move the pointer"
  sleep 0.3
}

# The viewer's last line of text, and one of its values: the word after $1.
status() { tail -1 "$work/out"; }
value() { status | awk -v name="$1" '{ for (i = 1; i < NF; i++) if ($i == name) print $(i + 1) }'; }

# The map part of a screenshot of the window, as $1.
shoot_view() {
  timeout 10 "$import" -window "$wid" "$work/shot.png" || fail "no screenshot of the window"
  "$convert" "$work/shot.png" -crop "${view_w}x${view_h}+0+$text_h" +repage "$1"
}

# maptool render of the window that the status line names, as $1; at tick
# $2 when given.
render() {
  local out=$1 x y layer ticks rows=()
  x=$(value x) y=$(value y) layer=$(value layer) ticks=${2:-$(value at)}
  [ -n "$y" ] || fail "no scroll position in: $(status)"
  [[ "$(status)" == *" rows "* ]] && rows=(--rows)
  "$maptool" render "$assets/showcase.FMP" -o "$out" --window "$x,$y,$view_w,$view_h" \
    --layer "$layer" --parallax "$assets/parallax.bmp" --ticks "${ticks:-0}" "${rows[@]}" \
    >/dev/null || fail "maptool render failed"
}

# Pixels that differ between pictures $1 and $2.
differing() {
  "$compare" -metric AE "$1" "$2" null: 2>&1 || true
}

# The screenshot $1 equals what maptool draws for the status line.
expect_drawn_as_module() {
  render "$work/expected.png"
  local n
  n=$(differing "$1" "$work/expected.png")
  [ "$n" = 0 ] || fail "$n pixels differ from maptool render for: $(status)"
  echo "as the module draws it: $(status)"
}

# The block in cell ($2, $3) of layer $1 of the showcase, per maptool cells.
cell_block() {
  "$maptool" cells "$assets/showcase.FMP" --layer "$1" |
    awk -v row="$3" -v column="$2" '$1 == row && $2 == "|" { print $(3 + column) }'
}

# ---- The showcase ----------------------------------------------------------------

start_viewer "$assets" showcase.FMP
find_window
# The pointer is read once it has been in the window.
timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null || true
point 10 5
[[ "$(status)" == "showcase.FMP  layer 0  x 0 y 0  fg  animating  "* ]] ||
  fail "the first line of text is: $(status)"

# Down past the map's end: the scroll stops where the window shows its last
# row, whatever the time held.
hold Down 2.6
max_y=$(("$("$maptool" info "$assets/showcase.FMP" | awk '$1 == "size" { print $4 }')" * 32 - view_h))
[ "$(value y)" = "$max_y" ] || fail "Down scrolled to y $(value y), not the map's end $max_y"

hold p 0.2
ticks=$(value at)
[[ "$(status)" == *"  paused at "* ]] || fail "P did not pause the animations: $(status)"
[ "$ticks" -ge 60 ] || fail "after more than 3 s the animations ran only $ticks ticks"
shoot_view "$work/paused.png"
expect_drawn_as_module "$work/paused.png"
# The water's frames change every 8 ticks, in a cycle of 4: the tick shows.
if [ $(((ticks / 8) % 4)) != 0 ]; then
  render "$work/tick0.png" 0
  [ "$(differing "$work/paused.png" "$work/tick0.png")" != 0 ] ||
    fail "the animations show as at tick 0 after $ticks ticks"
fi
hold Home 0.2
[[ "$(status)" == *"  paused at 0  "* ]] || fail "Home did not put the animations at tick 0: $(status)"
shoot_view "$work/rewound.png"
expect_drawn_as_module "$work/rewound.png"

hold Right 0.5
x=$(value x)
[ "$x" -gt 0 ] && [ $((x % scroll_speed)) = 0 ] ||
  fail "Right scrolled to x $x, not a positive multiple of $scroll_speed"
shoot_view "$work/right.png"
expect_drawn_as_module "$work/right.png"
[ "$(differing "$work/paused.png" "$work/right.png")" != 0 ] || fail "Right changed nothing"

hold r 0.2
[[ "$(status)" == *" rows "* ]] || fail "R did not switch to rows: $(status)"
shoot_view "$work/rows.png"
expect_drawn_as_module "$work/rows.png"
[ "$(differing "$work/right.png" "$work/rows.png")" != 0 ] ||
  fail "drawing row by row looks the same as MapDrawFG here"

hold l 0.2
[ "$(value layer)" = 1 ] || fail "L did not go to layer 1: $(status)"
shoot_view "$work/layer1.png"
expect_drawn_as_module "$work/layer1.png"
[ "$(differing "$work/rows.png" "$work/layer1.png")" != 0 ] || fail "layer 1 looks like layer 0"
hold l 0.2
[ "$(value layer)" = 0 ] || fail "L after the last layer did not go back to 0: $(status)"

# The pointer over a few cells of layer 0.
for at in "5 100" "200 300" "620 460" "333 250"; do
  read -r px py <<<"$at"
  point "$px" "$py"
  column=$(((x + px) / 32)) row=$(((max_y + py - text_h) / 32))
  expected="cell $column,$row block $(cell_block 0 "$column" "$row")"
  [[ "$(status)" == *"$expected" ]] ||
    fail "the pointer at $px,$py should show $expected: $(status)"
  echo "pointer at $px,$py: $expected"
done

hold Escape 0.2
wait_viewer 10
[ "$viewer_status" = 0 ] || { cat "$work/err" >&2; fail "after Escape the status is $viewer_status"; }
echo "Escape: status 0"

# ---- A staggered map ------------------------------------------------------------

# Cell (c, r), r = 2k + p, lies at ((c - 1) * 64 + (p + 1) * 32, (k - 1) * 32
# + (p + 1) * 16); a point a little below its top middle is in no later row's
# block.  Cell (c, r) shows block r * 6 + c.
start_viewer "$work" staggered.FMP
find_window
timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null || true
point 10 5
for cell in "1 2" "2 3" "0 5" "4 6" "3 9"; do
  read -r c r <<<"$cell"
  p=$((r % 2)) k=$((r / 2))
  px=$(((c - 1) * 64 + (p + 1) * 32 + 32)) py=$(((k - 1) * 32 + (p + 1) * 16 + 4 + text_h))
  point "$px" "$py"
  expected="cell $c,$r block $((r * 6 + c))"
  [[ "$(status)" == *"$expected" ]] ||
    fail "on the staggered map the pointer at $px,$py should show $expected: $(status)"
  echo "staggered, pointer at $px,$py: $expected"
done
hold Escape 0.2
wait_viewer 10
[ "$viewer_status" = 0 ] || fail "after Escape on the staggered map the status is $viewer_status"

# ---- Maps that do not load ---------------------------------------------------------

# The map named once, then the module's sentence.
for case in "cut.FMP:cut short in chunk \"" \
  "missing.FMP:cannot open the file: No such file or directory"; do
  map=${case%%:*} reason=${case#*:}
  start_viewer "$work" "$map"
  wait_viewer 20
  [ "$viewer_status" = 1 ] || fail "with $map the status is $viewer_status, not 1"
  [[ "$(cat "$work/err")" == "viewer: $map: $reason"* ]] ||
    fail "with $map the viewer says: $(cat "$work/err")"
  echo "$map: status 1, $(head -1 "$work/err")"
done

echo "PASS"
