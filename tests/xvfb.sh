# Sourced by the window tests: fail(), and an Xvfb server of the test's own.
# The caller sets $work to a scratch directory first.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on a free display, exports DISPLAY and sets xvfb_pid.  Xvfb
# writes the display number to fd 3 once it accepts connections.
start_xvfb() {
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
}

stop_xvfb() {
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
