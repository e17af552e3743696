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
