#!/usr/bin/env bash
# The game, the viewers and maptool under Valgrind's memcheck: no invalid access and no
# leaked block (definitely, indirectly or possibly lost).  Suppressions come
# only from valgrind.supp beside this script.
#
#   valgrind_test.sh game GAME ASSET_DIR
#       plays a short session under Xvfb (walk, jump, walk back) and ends
#       it with Escape; the status must be 0.
#   valgrind_test.sh viewer VIEWER ASSET_DIR
#       looks at the showcase map (scroll, pause, rows, layers) and ends
#       with Escape; the status must be 0.
#   valgrind_test.sh sdl2 SDL2_VIEWER ASSET_DIR
#       the SDL2 example on the showcase map with SDL's software renderer
#       (scroll, print the position, scroll back) ended with Escape; the
#       status must be 0.
#   valgrind_test.sh maptool MAPTOOL MAP PICTURE
#       renders MAP at every depth with each drawing mode, PICTURE serving
#       as the parallax picture.
set -euo pipefail

here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

command -v valgrind >/dev/null || fail "valgrind is missing (scripts/install-packages, group test)"

memcheck=(valgrind --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite,indirect,possible
          --errors-for-leak-kinds=definite,indirect,possible
          --num-callers=40 --suppressions="$here/valgrind.supp")

# Reports a run whose status is not 0, with Valgrind's log.
check_status() {  # STATUS LOG WHAT
  [ "$1" = 0 ] && return
  cat "$2" >&2
  [ "$1" = 99 ] && fail "Valgrind found errors in $3 (log above)"
  fail "$3 ended with status $1"
}

run_maptool() {  # MAPTOOL MAP PICTURE
  local n=0 status
  local option_sets=(
    "--depth 32"
    "--depth 24 --bg see-through --fg 1 --ticks 3 --parallax $3"
    "--depth 16 --rows --ticks 7"
    "--depth 15 --bg none --fg 1 --window 17,9,300,200"
    "--depth 8 --bg see-through --fg 2"
  )
  for options in "${option_sets[@]}"; do
    n=$((n + 1))
    status=0
    # shellcheck disable=SC2086
    "${memcheck[@]}" --log-file="$work/render$n.log" \
      "$1" render "$2" -o "$work/render$n.png" $options || status=$?
    check_status "$status" "$work/render$n.log" "maptool render $options"
    echo "maptool render $options: clean"
  done
}

# How run_window finds the program's window with xdotool search: Allegro's
# have its class.
window_query=(--class Allegro)

# Runs PROGRAM [ARGS...] under Memcheck in DIR under Xvfb, holds each key of
# STEPS ("KEY SECONDS ...") in turn once its window shows, and needs status
# 0 and a clean log.
run_window() {  # NAME DIR STEPS PROGRAM [ARGS...]
  local name=$1 dir steps=$3 wid="" status=0 key seconds
  dir=$(realpath "$2")
  shift 3
  # shellcheck source=xvfb.sh
  source "$here/xvfb.sh"
  program_pid=""
  trap 'stop_program "$program_pid"; stop_xvfb; rm -rf "$work"' EXIT
  start_xvfb

  (cd "$dir" && exec "${memcheck[@]}" --log-file="$work/$name.log" "$@") 2>"$work/$name.err" &
  program_pid=$!
  # Under Valgrind the window takes a while.
  for _ in $(seq 600); do
    kill -0 "$program_pid" 2>/dev/null || break
    wid=$(timeout 5 xdotool search --onlyvisible "${window_query[@]}" 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    sleep 0.2
  done
  [ -n "$wid" ] || { cat "$work/$name.err" "$work/$name.log" >&2; fail "no $name window within 120 s"; }
  echo "$name window $wid"
  sleep 2
  while read -r key seconds; do
    [ -n "$key" ] || continue
    hold_key "$key" "$seconds"
    sleep 0.5
  done <<<"$steps"
  wait_program "$program_pid" 120
  [[ "$program_status" == still* ]] && fail "the $name still runs 120 s after Escape"
  program_pid=""
  check_status "$program_status" "$work/$name.log" "the $name"
  echo "the $name: clean"
}

# The game: walk, jump, walk back.
run_game() {  # GAME ASSET_DIR
  run_window game "$2" $'Right 1.5\nspace 0.2\nLeft 1\nEscape 0.3' "$(realpath "$1")"
}

# The viewer on the showcase: scroll with the animations running, pause
# them, draw row by row, change layers, point at the map.
run_viewer() {  # VIEWER ASSET_DIR
  run_window viewer "$2" $'Down 1\nRight 1\np 0.2\nr 0.2\nl 0.2\nl 0.2\nr 0.2\nEscape 0.3' \
    "$(realpath "$1")" showcase.FMP
}

# The SDL2 example on the showcase, its animations stopping after 30 ticks:
# scroll, print the position, scroll back.  SDL draws with its software
# renderer straight into the window.
run_sdl2() {  # SDL2_VIEWER ASSET_DIR
  window_query=(--name '^sdl2_viewer: ')
  export SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
  run_window sdl2_viewer "$2" $'Down 1\nRight 1\nspace 0.2\nLeft 0.5\nEscape 0.3' \
    "$(realpath "$1")" showcase.FMP --ticks 30
}

case "${1:-}" in
  game) [ $# -eq 3 ] || fail "usage: $0 game GAME ASSET_DIR"; run_game "$2" "$3" ;;
  viewer) [ $# -eq 3 ] || fail "usage: $0 viewer VIEWER ASSET_DIR"; run_viewer "$2" "$3" ;;
  sdl2) [ $# -eq 3 ] || fail "usage: $0 sdl2 SDL2_VIEWER ASSET_DIR"; run_sdl2 "$2" "$3" ;;
  maptool) [ $# -eq 4 ] || fail "usage: $0 maptool MAPTOOL MAP PICTURE"; run_maptool "$2" "$3" "$4" ;;
  *) fail "usage: $0 game GAME ASSET_DIR | viewer VIEWER ASSET_DIR | sdl2 SDL2_VIEWER ASSET_DIR | maptool MAPTOOL MAP PICTURE" ;;
esac
echo "PASS"
