#!/usr/bin/env bash
# The snapshot example, built against the installed library, under an Xvfb
# server of its own:
#   - windows of the game's level (inside it, past its edges, and the whole
#     level by default) equal, pixel for pixel, what maptool render draws
#     for the same window: backgrounds, then first foregrounds, on black;
#   - a missing map and a map cut short end it with status 1 and the reason
#     on stderr; a picture that cannot be written too;
#   - bad arguments end it with status 2 and the usage, writing nothing.
#
#   snapshot_test.sh SNAPSHOT MAP MAPTOOL
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 SNAPSHOT MAP MAPTOOL" >&2
  exit 2
fi
snapshot=$(realpath "$1")
map=$(realpath "$2")
maptool=$(realpath "$3")
convert=/usr/bin/convert # ImageMagick's own, whatever else is on PATH
compare=/usr/bin/compare

work=$(mktemp -d)
# shellcheck source=../harness/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness/xvfb.sh"
require_tools Xvfb "$convert" "$compare"
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb

# Runs snapshot with arguments $@: status in $status, stderr in $work/err.
run() {
  status=0
  timeout 60 "$snapshot" "$@" 2>"$work/err" || status=$?
}

# ---- Pictures ------------------------------------------------------------------

# "" is the default window: the whole level.
for window in "37 21 300 200" "-45 -30 200 150" "500 300 300 300" ""; do
  read -r -a args <<<"$window"
  rm -f "$work/shot.bmp"
  run "$map" "$work/shot.bmp" "${args[@]}"
  [ "$status" = 0 ] || fail "window '$window': status $status: $(cat "$work/err")"
  render=()
  [ -n "$window" ] && render=(--window "$(tr ' ' , <<<"$window")")
  "$maptool" render "$map" -o "$work/expected.png" "${render[@]}" >/dev/null ||
    fail "maptool render failed for window '$window'"
  colours=$("$convert" "$work/shot.bmp" -format %k info:)
  [ "$colours" -gt 1 ] || fail "window '$window' is a picture of $colours colour"
  differ=$("$compare" -metric AE "$work/shot.bmp" "$work/expected.png" null: 2>&1 || true)
  [ "$differ" = 0 ] || fail "window '$window': $differ pixels differ from maptool render"
  echo "window '$window': $("$convert" "$work/shot.bmp" -format '%wx%h' info:), $colours colours, as maptool draws it"
done

# ---- Failures ------------------------------------------------------------------

head -c 1000 "$map" >"$work/cut.FMP"
# The map named once, then the module's sentence.
for case in "missing.FMP:cannot open the file: No such file or directory" \
  "cut.FMP:cut short in chunk \""; do
  name=${case%%:*} reason=${case#*:}
  run "$work/$name" "$work/never.bmp"
  [ "$status" = 1 ] || fail "$name gives status $status, not 1"
  [[ "$(cat "$work/err")" == "snapshot: $work/$name: $reason"* ]] ||
    fail "$name: stderr does not give the reason ($reason): $(cat "$work/err")"
  [ ! -e "$work/never.bmp" ] || fail "$name: a picture was written"
  echo "$name: status 1, $(cat "$work/err")"
done

run "$map" "$work/no/such/dir/shot.bmp" 0 0 64 64
[ "$status" = 1 ] || fail "an unwritable picture gives status $status, not 1"
grep -q "^snapshot: $work/no/such/dir/shot.bmp: cannot be written" "$work/err" ||
  fail "an unwritable picture: $(cat "$work/err")"
echo "unwritable picture: status 1, $(cat "$work/err")"

out=$work/x.bmp
for bad in "" "$map" "$map $out 0 0 64" "$map $out 0 0 0 64" "$map $out 0 0 64 -1" \
  "$map $out 0 0 64 12x" "$map $out 0 0 64 64 7" "$map $out 0 0 64 999999999"; do
  read -r -a args <<<"$bad"
  run "${args[@]}"
  [ "$status" = 2 ] || fail "arguments '$bad' give status $status, not 2"
  grep -q "^usage: snapshot MAP OUT.bmp \[X Y W H\]" "$work/err" ||
    fail "arguments '$bad': no usage on stderr: $(cat "$work/err")"
  [ ! -e "$out" ] || fail "arguments '$bad': a picture was written"
done
echo "bad arguments: status 2 and the usage"

echo "PASS"
