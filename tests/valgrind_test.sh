#!/usr/bin/env bash
# The game and maptool under Valgrind's memcheck: no invalid access and no
# leaked block (definitely, indirectly or possibly lost).  Suppressions come
# only from valgrind.supp beside this script.
#
#   valgrind_test.sh game GAME ASSET_DIR
#       plays a short session under Xvfb (walk, jump, walk back) and ends
#       it with Escape; the status must be 0.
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

run_game() {  # GAME ASSET_DIR
  local game asset_dir wid="" status=0
  game=$(realpath "$1")
  asset_dir=$(realpath "$2")
  # shellcheck source=xvfb.sh
  source "$here/xvfb.sh"
  game_pid=""
  trap 'if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi; stop_xvfb; rm -rf "$work"' EXIT
  start_xvfb

  (cd "$asset_dir" && exec "${memcheck[@]}" --log-file="$work/game.log" "$game") 2>"$work/game.err" &
  game_pid=$!
  # Under Valgrind the window takes a while.
  for _ in $(seq 600); do
    kill -0 "$game_pid" 2>/dev/null || break
    wid=$(timeout 5 xdotool search --onlyvisible --class Allegro 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    sleep 0.2
  done
  [ -n "$wid" ] || { cat "$work/game.err" "$work/game.log" >&2; fail "no game window within 120 s"; }
  echo "game window $wid"
  sleep 2
  for step in "Right 1.5" "space 0.2" "Left 1" "Escape 0.3"; do
    read -r key seconds <<<"$step"
    timeout 5 xdotool keydown --window "$wid" "$key" || fail "cannot press $key"
    sleep "$seconds"
    timeout 5 xdotool keyup --window "$wid" "$key" 2>/dev/null || true
  done
  for _ in $(seq 600); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the game still runs 120 s after Escape"
  wait "$game_pid" || status=$?
  game_pid=""
  check_status "$status" "$work/game.log" "the game"
  echo "the game: clean"
}

case "${1:-}" in
  game) [ $# -eq 3 ] || fail "usage: $0 game GAME ASSET_DIR"; run_game "$2" "$3" ;;
  maptool) [ $# -eq 4 ] || fail "usage: $0 maptool MAPTOOL MAP PICTURE"; run_maptool "$2" "$3" "$4" ;;
  *) fail "usage: $0 game GAME ASSET_DIR | maptool MAPTOOL MAP PICTURE" ;;
esac
echo "PASS"
