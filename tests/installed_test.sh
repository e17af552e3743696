#!/usr/bin/env bash
# The installed library used from outside the repository.
#
#   installed_test.sh install BUILD_DIR PREFIX
#       cmake --install BUILD_DIR into PREFIX, which is emptied first.
#   installed_test.sh pkg-config PREFIX CC WORK MAP MAPTOOL
#   installed_test.sh cmake PREFIX CC WORK MAP MAPTOOL
#       builds tests/installed/size.c in WORK (emptied first) against PREFIX,
#       with the flags of `pkg-config --cflags --libs tilemap` or with
#       find_package(tilemap), then checks that it reads MAP's size as
#       maptool info does and names why a missing file does not load.
#   installed_test.sh build-viewer PREFIX CC WORK
#       builds examples/viewer in WORK against PREFIX.
set -euo pipefail

here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
source_dir=$(dirname "$here")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

fresh_dir() {
  rm -rf "$1"
  mkdir -p "$1"
}

# Configures and builds the CMake project $1 in $2 against the prefix $3.
build_project() {
  cmake -S "$1" -B "$2" -DCMAKE_C_COMPILER="$4" -DCMAKE_PREFIX_PATH="$3" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEMAP_WERROR=ON >"$2.log" 2>&1 ||
    { cat "$2.log" >&2; fail "cmake cannot configure $1"; }
  cmake --build "$2" >>"$2.log" 2>&1 || { cat "$2.log" >&2; fail "$1 does not build"; }
}

check_program() {  # PROGRAM MAP MAPTOOL
  local expected shown missing status=0
  expected=$("$3" info "$2" | awk '$1 == "size" { print $2, $3, $4, $5 }')
  [ -n "$expected" ] || fail "maptool info gives no size for $2"
  shown=$("$1" "$2") || fail "$1 cannot load $2: $shown"
  [ "$shown" = "$expected" ] || fail "$1 reads $2 as '$shown', maptool as '$expected'"
  echo "$2: $shown"
  missing=$("$1" "$2.missing") || status=$?
  [ "$status" = 1 ] || fail "a missing map gives status $status, not 1"
  [ -n "$missing" ] || fail "a missing map gives no reason"
  echo "a missing map: $missing"
}

case "${1:-}" in
  install)
    fresh_dir "$3"
    cmake --install "$2" --prefix "$3"
    for f in include/tilemap.h; do [ -f "$3/$f" ] || fail "$f is not installed"; done
    ;;
  pkg-config)
    fresh_dir "$4"
    pc=$(find "$2" -name tilemap.pc | head -1)
    [ -n "$pc" ] || fail "no tilemap.pc under $2"
    flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs tilemap) ||
      fail "pkg-config does not know tilemap"
    echo "pkg-config --cflags --libs tilemap: $flags"
    # shellcheck disable=SC2086
    "$3" -std=c11 -Wall -Wextra -Werror "$here/installed/size.c" -o "$4/size" $flags ||
      fail "size.c does not build with pkg-config's flags"
    check_program "$4/size" "$5" "$6"
    ;;
  cmake)
    fresh_dir "$4"
    build_project "$here/installed" "$4/build" "$2" "$3"
    check_program "$4/build/size" "$5" "$6"
    ;;
  build-viewer)
    fresh_dir "$4"
    build_project "$source_dir/examples/viewer" "$4" "$2" "$3"
    [ -x "$4/viewer" ] || fail "no viewer in $4"
    ;;
  *) fail "usage: see the head of $0" ;;
esac
echo "PASS"
