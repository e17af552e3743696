#!/usr/bin/env bash
# The SDL2 example (examples/sdl2), built against the installed reader, in a
# window under an Xvfb server of its own with SDL's software renderer.  Each
# screenshot of the window is compared, pixel for pixel, with what maptool
# render draws with the module for the same window and animation tick, which
# the viewer prints when Space is pressed:
#   - the showcase (opaque backgrounds, where its windows show the mask
#     colour, and foregrounds) at the position given with --at, once the
#     animations have stopped at the tick given with --ticks;
#   - scrolled with the arrow keys past its left and bottom edges (the
#     scroll stops there), then right, where the water shows that tick;
#   - a staggered map at 16 bits (masked backgrounds, graphic 0 left out,
#     foregrounds, an animation) whole from its top-left corner, where the
#     arrow keys cannot move it, and in a smaller window scrolled to its
#     bottom-right corner;
#   - Escape, and SDL's quit event (sent on SIGTERM as on closing the
#     window), end it with status 0;
#   - a map cut short or missing ends it with status 1 and the reader's
#     reason, bad arguments with status 2 and the usage.
# The program must not link Allegro.
#
#   sdl2_window_test.sh SDL2_VIEWER ASSET_DIR MAPTOOL FIXTURE
#
# ASSET_DIR holds showcase.FMP; FIXTURE writes busy.FMP and cut.FMP
# (tests/viewer_fixture.cpp).
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 SDL2_VIEWER ASSET_DIR MAPTOOL FIXTURE" >&2
  exit 2
fi
viewer=$(realpath "$1")
showcase=$(realpath "$2/showcase.FMP")
maptool=$(realpath "$3")
fixture=$(realpath "$4")
convert=/usr/bin/convert # ImageMagick's own, whatever else is on PATH
compare=/usr/bin/compare
import=/usr/bin/import
scroll_speed=4

work=$(mktemp -d)
viewer_pid=""
# shellcheck source=../harness/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness/xvfb.sh"
require_tools Xvfb xdotool xwininfo readelf "$convert" "$compare" "$import"

cleanup() {
  stop_program "$viewer_pid"
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

if readelf -d "$viewer" | grep -i 'NEEDED.*alleg'; then
  fail "$viewer links Allegro"
fi

# SDL draws with its software renderer straight into the X window.
export SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
# Built with the sanitizers, leaks inside the system's libraries are named
# in lsan.supp (ignored by any other build).
lsan_supp=$(realpath "$(dirname "${BASH_SOURCE[0]}")/lsan.supp")
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$lsan_supp"
start_xvfb
"$fixture" "$work" || fail "the fixture maps were not written"
staggered=$work/busy.FMP

# ---- Helpers -------------------------------------------------------------------

# Starts the viewer with arguments $@; stdout in $work/out, stderr in
# $work/err.
start_viewer() {
  : >"$work/out"
  "$viewer" "$@" >"$work/out" 2>"$work/err" &
  viewer_pid=$!
}

# Waits up to $1 seconds for the viewer to end; sets program_status.
wait_viewer() { wait_program "$viewer_pid" "$1"; }

# Sets wid to the viewer's window once it is shown at $1 (WIDTHxHEIGHT).
find_window() {
  find_shown_window "$viewer_pid" "$1" --name '^sdl2_viewer: ' ||
    { cat "$work/err" >&2; fail "the viewer ended early"; }
}

# Presses Space and waits for the line it prints; the line is then the
# last of $work/out.
ask_position() {
  local before
  before=$(wc -l <"$work/out")
  timeout 5 xdotool key --window "$wid" space || fail "cannot press Space"
  for _ in $(seq 50); do
    [ "$(wc -l <"$work/out")" -gt "$before" ] && return
    sleep 0.1
  done
  fail "Space printed nothing within 5 s"
}
line() { tail -1 "$work/out"; }
value() { line | awk -v name="$1" '{ for (i = 1; i < NF; i++) if ($i == name) print $(i + 1) }'; }

# Asks until the animations have run $1 ticks, and stopped there.
wait_for_tick() {
  for _ in $(seq 30); do
    ask_position
    [ "$(value tick)" = "$1" ] && return
    sleep 0.5
  done
  fail "the animations are at tick $(value tick), not $1, after 15 s"
}

hold() {
  hold_key "$1" "$2"
  sleep 0.3
}

# Escape, pressed and released at once through the keyboard itself: a key
# sent to the window after it is gone would stay down for the next viewer.
press_escape() {
  timeout 5 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
  timeout 5 xdotool key Escape || fail "cannot press Escape"
}

# Pixels that differ between pictures $1 and $2.
differing() {
  "$compare" -metric AE "$1" "$2" null: 2>&1 || true
}

# A screenshot of the window, as $1; it must show more than one colour.
shoot() {
  local colours
  timeout 10 "$import" -window "$wid" "$1" || fail "no screenshot of the window"
  colours=$("$convert" "$1" -format %k info:)
  [ "$colours" -gt 1 ] || fail "the window shows $colours colour"
}

# maptool render of map $1 as $2: the window $3 (X,Y,W,H) at tick $4.
render() {
  "$maptool" render "$1" -o "$2" --window "$3" --ticks "$4" >/dev/null ||
    fail "maptool render $1 --window $3 failed"
}

# The screenshot $2 of map $1 in a window of $3 (WxH) equals maptool render
# of the position and tick that the viewer printed last.
expect_as_maptool() {
  local n
  render "$1" "$work/expected.png" "$(value x),$(value y),${3/x/,}" "$(value tick)"
  n=$(differing "$2" "$work/expected.png")
  [ "$n" = 0 ] || fail "$n pixels differ from maptool render for: $(line)"
  echo "$(basename "$1") as maptool draws it: $(line)"
}

# ---- The showcase --------------------------------------------------------------

# The water changes frames every 8 ticks, 4 frames round: at tick 45 it
# shows its second frame.  Wherever the window is, it shows some of the
# water and of the tower's windows.
size=1000x400 ticks=45
max_y=$(("$("$maptool" info "$showcase" | awk '$1 == "size" { print $4 }')" * 32 - ${size#*x}))
start_viewer "$showcase" --size "$size" --at 100,40 --ticks "$ticks"
find_window "$size"
wait_for_tick "$ticks"
[ "$(value x) $(value y)" = "100 40" ] || fail "--at 100,40 started at: $(line)"
shoot "$work/start.png"
expect_as_maptool "$showcase" "$work/start.png" "$size"

hold Left 1
hold Down 3
ask_position
[ "$(value x) $(value y)" = "0 $max_y" ] ||
  fail "Left and Down went to $(line), not the map's edges 0 and $max_y"
hold Right 0.5
ask_position
x=$(value x)
if [ "$x" -le 0 ] || [ $((x % scroll_speed)) != 0 ] || [ "$(value y)" != "$max_y" ]; then
  fail "Right scrolled to $(line), not to a positive multiple of $scroll_speed"
fi
shoot "$work/scrolled.png"
expect_as_maptool "$showcase" "$work/scrolled.png" "$size"
render "$showcase" "$work/tick0.png" "$x,$max_y,${size/x/,}" 0
[ "$(differing "$work/scrolled.png" "$work/tick0.png")" != 0 ] ||
  fail "after $ticks ticks the window looks as at tick 0"

press_escape
wait_viewer 10
[ "$program_status" = 0 ] || { cat "$work/err" >&2; fail "after Escape the status is $program_status"; }
echo "Escape: status 0"

# ---- A staggered map -------------------------------------------------------------

# Its animation shows its second frame from tick 4 to 7.
ticks=6
"$maptool" render "$staggered" -o "$work/whole.png" --ticks "$ticks" >/dev/null ||
  fail "maptool cannot draw $staggered"
whole=$("$convert" "$work/whole.png" -format '%wx%h' info:)
start_viewer "$staggered" --size "$whole" --ticks "$ticks"
find_window "$whole"
wait_for_tick "$ticks"
x0=$(value x) y0=$(value y)
hold Right 0.5
hold Down 0.5
ask_position
[ "$(value x) $(value y)" = "$x0 $y0" ] ||
  fail "the whole staggered map in its window moved from $x0,$y0 to: $(line)"
shoot "$work/whole-shot.png"
expect_as_maptool "$staggered" "$work/whole-shot.png" "$whole"
[ "$(differing "$work/whole-shot.png" "$work/whole.png")" = 0 ] ||
  fail "the whole staggered map from $(line) differs from maptool's picture of the whole map"
render "$staggered" "$work/tick0.png" "$x0,$y0,${whole/x/,}" 0
[ "$(differing "$work/whole-shot.png" "$work/tick0.png")" != 0 ] ||
  fail "after $ticks ticks the staggered map looks as at tick 0"
press_escape
wait_viewer 10
[ "$program_status" = 0 ] || fail "after Escape on the staggered map the status is $program_status"

start_viewer "$staggered" --size 200x100 --ticks "$ticks"
find_window 200x100
wait_for_tick "$ticks"
hold Right 1.5
hold Down 1
ask_position
expected="$((x0 + ${whole%x*} - 200)) $((y0 + ${whole#*x} - 100))"
[ "$(value x) $(value y)" = "$expected" ] ||
  fail "on the staggered map Right and Down went to $(line), not its corner $expected"
shoot "$work/corner.png"
expect_as_maptool "$staggered" "$work/corner.png" 200x100
kill -TERM "$viewer_pid"
wait_viewer 10
[ "$program_status" = 0 ] || fail "after SDL's quit event the status is $program_status"
echo "quit event: status 0"

# ---- Failures --------------------------------------------------------------------

# The map named once, then the reader's sentence.
for case in "cut.FMP:cut short in chunk \"" \
  "missing.FMP:cannot open the file: No such file or directory"; do
  name=${case%%:*} reason=${case#*:}
  start_viewer "$work/$name"
  wait_viewer 20
  [ "$program_status" = 1 ] || fail "with $name the status is $program_status, not 1"
  [[ "$(cat "$work/err")" == "sdl2_viewer: $work/$name: $reason"* ]] ||
    fail "with $name the viewer says: $(cat "$work/err")"
  echo "$name: status 1, $(cat "$work/err")"
done

for bad in "" "$showcase $staggered" "$showcase --size 0x100" "$showcase --size 100x" \
  "$showcase --at 1" "$showcase --ticks -1" "$showcase --ticks" "$showcase --zoom 2"; do
  read -r -a args <<<"$bad"
  start_viewer "${args[@]}"
  wait_viewer 20
  [ "$program_status" = 2 ] || fail "arguments '$bad' give status $program_status, not 2"
  grep -q "^usage: sdl2_viewer MAP.fmp" "$work/err" || fail "arguments '$bad': $(cat "$work/err")"
done
echo "bad arguments: status 2 and the usage"

echo "PASS"
