#!/usr/bin/env bash
# The real game in a window, under an Xvfb server of its own:
#   - a 640 x 480 window appears;
#   - it shows the map (the sky and the ground in their colours) with the
#     player standing at its start;
#   - holding Right moves the player to the right;
#   - Escape ends the game with status 0;
#   - with any one of its three data files missing, the game ends with
#     status 1 and names the missing file on stderr.
#
#   game_window_test.sh GAME ASSET_DIR ASSET_SOURCES
#
# GAME is the game binary, ASSET_DIR the directory holding test.FMP,
# tavrin.bmp and ice_cube.bmp, ASSET_SOURCES the directory of tavrin.txt,
# whose colours tell the player's pixels apart.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 GAME ASSET_DIR ASSET_SOURCES" >&2
  exit 2
fi
game=$(realpath "$1")
assets=$(realpath "$2")
sources=$(realpath "$3")
convert=/usr/bin/convert  # ImageMagick's own, whatever else is on PATH
import=/usr/bin/import

# Colours as make_assets paints the map (0xRRGGBB): the sky, and the two
# plain top rows of the ground.
sky="#68B0E8"
grass_top="#96D654"
grass="#60B23A"
# Where the game starts the player (31 x 31).
player_x=300
player_y=416

work=$(mktemp -d)
game_pid=""
# shellcheck source=../harness/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness/xvfb.sh"
require_tools Xvfb xdotool xwininfo "$convert" "$import"

cleanup() {
  stop_program "$game_pid"
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb

# ---- Helpers -------------------------------------------------------------------

# Starts the game in directory $1 with its stderr in $2.
start_game() {
  (cd "$1" && exec "$game") 2>"$2" &
  game_pid=$!
}

# Waits up to $1 seconds for the game to end; sets game_status to its exit
# status, or to "still running".
wait_game() {
  wait_program "$game_pid" "$1"
  game_status=$program_status
  [[ "$game_status" == still* ]] || game_pid=""
}

# "WIDTHxHEIGHT state" of window $1.
window_info() {
  timeout 5 xwininfo -id "$1" 2>/dev/null |
    awk '/Width:/ { w = $2 } /Height:/ { h = $2 } /Map State:/ { m = $3 } END { print w "x" h, m }'
}

# Sets wid to the game's window once it is shown at its final size (up to
# 10 s); Allegro may make it at another size first.
find_window() {
  local info=""
  wid=""
  for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window appeared"
    wid=$(timeout 5 xdotool search --class Allegro 2>/dev/null | head -1 || true)
    if [ -n "$wid" ]; then
      info=$(window_info "$wid")
      [ "$info" = "640x480 IsViewable" ] && return
    fi
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no game window within 10 s"
  fail "the game's window is ${info:-gone}, not 640x480 and shown"
}

shoot() {
  timeout 10 "$import" -window "$wid" "$1" || fail "no screenshot of the window"
}

# Colour (#RRGGBB) of pixel $2,$3 of picture $1.
pixel() {
  "$convert" "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | awk 'NR == 2 { print $3 }'
}

# The player's colours, from its pixel art (all but the transparent one).
sed -n "s/^'\(.\)' *\([0-9]*\) *\([0-9]*\) *\([0-9]*\).*/\1 \2 \3 \4/p" "$sources/tavrin.txt" |
  awk '!($2 == 255 && $3 == 0 && $4 == 255) { printf "#%02X%02X%02X\n", $2, $3, $4 }' \
    >"$work/player-colours"
[ "$(wc -l <"$work/player-colours")" -ge 4 ] || fail "no player colours in $sources/tavrin.txt"

# "count mean-x" of the player's pixels in the rectangle WxH+X+Y of picture $1.
player_pixels() {
  "$convert" "$1" -crop "$2" -depth 8 txt:- |
    awk -v colours="$work/player-colours" '
      BEGIN { while ((getline c < colours) > 0) player[c] = 1 }
      NR > 1 && ($3 in player) { split($1, at, ","); n++; sum += at[1] }
      END { printf "%d %d\n", n, n ? sum / n : -1 }'
}

# ---- The game in its window ------------------------------------------------------

start_game "$assets" "$work/game.err"
find_window
echo "window $wid: $(window_info "$wid")"
timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null || true

# Both pictures first, the checks afterwards: the sliding ice cube reaches
# the player after about 1.6 s and then hides part of it.
shoot "$work/start.png"
hold_key Right 0.5
shoot "$work/moved.png"

shot_size=$("$convert" "$work/start.png" -format '%wx%h' info:)
[ "$shot_size" = 640x480 ] || fail "the screenshot is $shot_size"
# Sky away from every block, ground under the player (row 14, from y 448).
for at in "16 16" "600 100" "200 300"; do
  # shellcheck disable=SC2086
  c=$(pixel "$work/start.png" $at)
  [ "$c" = "$sky" ] || fail "pixel $at is $c, not the sky's $sky"
done
for x in 16 200 320 600; do
  c=$(pixel "$work/start.png" "$x" 448)
  [ "$c" = "$grass_top" ] || fail "pixel $x 448 is $c, not the ground's top $grass_top"
  c=$(pixel "$work/start.png" "$x" 449)
  [ "$c" = "$grass" ] || fail "pixel $x 449 is $c, not the ground's $grass"
done
read -r count _ < <(player_pixels "$work/start.png" "31x31+$player_x+$player_y")
echo "player at the start: $count of its pixels in its box"
[ "$count" -ge 100 ] || fail "the player is not drawn at ($player_x, $player_y)"

# The player's row of the window, before and after holding Right.
read -r count start_mean < <(player_pixels "$work/start.png" "640x31+0+$player_y")
read -r count moved_mean < <(player_pixels "$work/moved.png" "640x31+0+$player_y")
echo "after holding Right: $count of its pixels in its row, mean x $moved_mean (was $start_mean)"
[ "$count" -ge 50 ] || fail "the player has gone from its row"
[ "$moved_mean" -ge $((start_mean + 10)) ] || fail "holding Right did not move the player right"
box() {
  "$convert" "$1" -crop "31x31+$player_x+$player_y" +repage -depth 8 rgb:- | md5sum
}
[ "$(box "$work/start.png")" != "$(box "$work/moved.png")" ] || fail "the player's box did not change"

hold_key Escape 0.3
wait_game 10
[ "$game_status" = 0 ] || {
  cat "$work/game.err" >&2
  fail "after Escape the game's status is $game_status, not 0"
}
echo "Escape: status 0"

# ---- A data file missing ---------------------------------------------------------

for missing in test.FMP tavrin.bmp ice_cube.bmp; do
  dir="$work/without-$missing"
  mkdir "$dir"
  for f in test.FMP tavrin.bmp ice_cube.bmp; do
    [ "$f" = "$missing" ] || cp "$assets/$f" "$dir/"
  done
  start_game "$dir" "$dir/stderr"
  wait_game 20
  [ "$game_status" = 1 ] || fail "without $missing the game's status is $game_status, not 1"
  grep -qF "$missing" "$dir/stderr" ||
    fail "without $missing the game says: $(cat "$dir/stderr")"
  echo "without $missing: status 1, $(head -1 "$dir/stderr")"
done

echo "PASS"
