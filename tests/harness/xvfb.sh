# shellcheck shell=bash
# Sourced by the window tests and by scripts/play and scripts/view: fail(),
# an Xvfb server of the caller's own, and Allegro windows driven with
# xdotool.  The caller sets $work to a scratch directory first; it may
# define fail() again after sourcing this file to word its failures.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on a free display, exports DISPLAY and sets xvfb_pid.  Xvfb
# writes the display number to fd 3 once it accepts connections.  A client
# stays connected until stop_xvfb: when the last client leaves, Xvfb resets,
# and a program starting meanwhile finds no display.
start_xvfb() {
  # shellcheck disable=SC2154  # $work is the caller's
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb gave no display within 10 s"
  DISPLAY=":$(head -1 "$work/display")"
  export DISPLAY
  echo "Xvfb on $DISPLAY"
  xdotool sleep 1000000 &
  xvfb_holder_pid=$!
}

stop_xvfb() {
  if [ -n "${xvfb_holder_pid:-}" ]; then
    kill "$xvfb_holder_pid" 2>/dev/null || true
    wait "$xvfb_holder_pid" 2>/dev/null || true
  fi
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}

# Fails unless every program named is there.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-packages, group test)"
  done
}

# Waits up to $2 seconds for process $1, a child of this shell, to end; sets
# program_status to its exit status, or to "still running after $2 s".
# shellcheck disable=SC2034  # program_status is for the caller
wait_program() {
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    program_status="still running after $2 s"
    return
  fi
  program_status=0
  wait "$1" || program_status=$?
}

# Ends process $1 (a child of this shell) if it still runs.
stop_program() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}

# True when DISPLAY is set and an X server answers there.
display_answers() {
  [ -n "${DISPLAY:-}" ] && timeout 10 xdpyinfo >/dev/null 2>&1
}

# Sets wid to the window that `xdotool search ARGS...` finds once program
# $1 (a child of this shell) shows it at $2 (WIDTHxHEIGHT).  Returns 1 if
# the program ends first; fails when no such window is shown within 10 s.
find_shown_window() {  # PID WIDTHxHEIGHT ARGS...
  local pid=$1 size=$2 info=""
  shift 2
  wid=""
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 1
    wid=$(timeout 5 xdotool search "$@" 2>/dev/null | head -1 || true)
    if [ -n "$wid" ]; then
      info=$(timeout 5 xwininfo -id "$wid" 2>/dev/null |
        awk '/Width:/ { w = $2 } /Height:/ { h = $2 } /Map State:/ { m = $3 } END { print w "x" h, m }')
      [ "$info" = "$size IsViewable" ] && return 0
    fi
    sleep 0.1
  done
  fail "no window of $size shown within 10 s (${info:-none found})"
}

# The same for the Allegro program $1, whose window Allegro may make at
# another size first.
find_allegro_window() {
  find_shown_window "$1" "$2" --class Allegro
}

# Key $1 down, or up, in window $wid.  Allegro polls the keyboard: hold a key
# for 100 ms or more, never just tap it.
key_down() {
  timeout 5 xdotool keydown --window "$wid" "$1" || fail "cannot press $1"
}
key_up() {
  # A key that ended the program has no window left to go up in: the server
  # would keep it down for the next program.
  timeout 5 xdotool keyup --window "$wid" "$1" 2>/dev/null ||
    timeout 5 xdotool keyup "$1" 2>/dev/null || true
}

# Holds key $1 in window $wid for $2 seconds.
hold_key() {
  key_down "$1"
  sleep "$2"
  key_up "$1"
}
