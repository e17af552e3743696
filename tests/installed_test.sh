#!/usr/bin/env bash
# The installed library used from outside the repository.
#
#   installed_test.sh install BUILD_DIR PREFIX
#       cmake --install BUILD_DIR into PREFIX, which is emptied first; checks
#       the headers, the licence, the changelog, the manual page and that
#       maptool runs from PREFIX/bin.
#   installed_test.sh pkg-config PREFIX CC WORK MAP MAPTOOL
#   installed_test.sh cmake PREFIX CC WORK MAP MAPTOOL
#       builds tests/installed/size.c in WORK (emptied first) against PREFIX,
#       with the flags of `pkg-config --cflags --libs tilemap` or with
#       find_package(tilemap), then checks that it reads MAP's size as
#       maptool info does and names why a missing file does not load.
#   installed_test.sh reader-pkg-config PREFIX CC WORK MAP MAPTOOL
#   installed_test.sh reader-cmake PREFIX CC WORK MAP MAPTOOL
#       the same with tests/installed_reader/size.c and the reader (fmp),
#       whose flags must name no Allegro.
#   installed_test.sh reader-alone CC CXX WORK MAP MAPTOOL
#       builds and installs the reader on its own (cmake -S reader) with
#       Allegro out of pkg-config's reach, then size.c against it.
#   installed_test.sh build-viewer PREFIX CC WORK
#       builds examples/viewer in WORK against PREFIX.
#   installed_test.sh build-example NAME PREFIX CC WORK [PROGRAM]
#       builds examples/NAME in WORK against PREFIX; it makes the program
#       PROGRAM (default NAME).
#   installed_test.sh subdirectory CC CXX WORK MAP MAPTOOL
#       builds size.c in WORK with this source tree under add_subdirectory,
#       with GoogleTest, Google Benchmark and loadpng out of reach, and checks
#       that only the libraries (the module and the reader) and the program
#       were built and that it reads MAP as above.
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
# The examples run under Valgrind too, whose version on Debian 12 cannot read
# all of the DWARF 5 that clang 14 writes: their debugging information is
# DWARF 4.
build_project() {
  cmake -S "$1" -B "$2" -DCMAKE_C_COMPILER="$4" -DCMAKE_PREFIX_PATH="$3" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-gdwarf-4 -DTILEMAP_WERROR=ON \
    >"$2.log" 2>&1 ||
    { cat "$2.log" >&2; fail "cmake cannot configure $1"; }
  cmake --build "$2" >>"$2.log" 2>&1 || { cat "$2.log" >&2; fail "$1 does not build"; }
}

# Builds SOURCE into WORK/size with the flags of `pkg-config --cflags --libs
# MODULE`, found under PREFIX; leaves them in $flags.
build_with_pkg_config() {  # MODULE SOURCE PREFIX CC WORK
  local pc
  fresh_dir "$5"
  pc=$(find "$3" -name "$1.pc" | head -1)
  [ -n "$pc" ] || fail "no $1.pc under $3"
  flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs "$1") ||
    fail "pkg-config does not know $1"
  echo "pkg-config --cflags --libs $1: $flags"
  # shellcheck disable=SC2086
  "$4" -std=c11 -Wall -Wextra -Werror "$2" -o "$5/size" $flags ||
    fail "$2 does not build with pkg-config's flags"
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
    for f in include/tilemap.h include/tilemap_version.h include/fmp.h include/fmp_version.h \
      share/doc/tilemap/LICENSE share/doc/tilemap/CHANGELOG.md share/man/man1/maptool.1 \
      bin/maptool; do
      [ -f "$3/$f" ] || fail "$f is not installed"
    done
    cmp "$source_dir/LICENSE" "$3/share/doc/tilemap/LICENSE" || fail "the installed licence differs"
    "$3/bin/maptool" help >/dev/null || fail "the installed maptool does not run"
    ;;
  pkg-config)
    build_with_pkg_config tilemap "$here/installed/size.c" "$2" "$3" "$4"
    check_program "$4/size" "$5" "$6"
    ;;
  cmake)
    fresh_dir "$4"
    build_project "$here/installed" "$4/build" "$2" "$3"
    check_program "$4/build/size" "$5" "$6"
    ;;
  reader-pkg-config)
    build_with_pkg_config fmp "$here/installed_reader/size.c" "$2" "$3" "$4"
    case "$flags" in *alleg*) fail "the reader's flags name Allegro: $flags" ;; esac
    check_program "$4/size" "$5" "$6"
    ;;
  reader-cmake)
    fresh_dir "$4"
    build_project "$here/installed_reader" "$4/build" "$2" "$3"
    check_program "$4/build/size" "$5" "$6"
    ;;
  reader-alone)
    fresh_dir "$4"
    mkdir "$4/pkgconfig"
    PKG_CONFIG_LIBDIR="$4/pkgconfig" PKG_CONFIG_PATH="" \
      cmake -S "$source_dir/reader" -B "$4/build" -DCMAKE_C_COMPILER="$2" \
      -DCMAKE_CXX_COMPILER="$3" >"$4/build.log" 2>&1 ||
      { cat "$4/build.log" >&2; fail "the reader alone does not configure"; }
    cmake --build "$4/build" >>"$4/build.log" 2>&1 ||
      { cat "$4/build.log" >&2; fail "the reader alone does not build"; }
    cmake --install "$4/build" --prefix "$4/prefix" >>"$4/build.log" 2>&1 ||
      { cat "$4/build.log" >&2; fail "the reader alone does not install"; }
    flags=$(PKG_CONFIG_LIBDIR="$4/prefix/lib/pkgconfig:$(find "$4/prefix" -name fmp.pc -printf '%h')" \
      pkg-config --cflags --libs fmp) || fail "pkg-config does not find the lone reader"
    # shellcheck disable=SC2086
    "$2" -std=c11 -Wall -Wextra -Werror "$here/installed_reader/size.c" -o "$4/size" $flags ||
      fail "size.c does not build against the lone reader"
    check_program "$4/size" "$5" "$6"
    ;;
  build-viewer)
    fresh_dir "$4"
    build_project "$source_dir/examples/viewer" "$4" "$2" "$3"
    [ -x "$4/viewer" ] || fail "no viewer in $4"
    ;;
  build-example)
    fresh_dir "$5"
    build_project "$source_dir/examples/$2" "$5" "$3" "$4"
    program=${6:-$2}
    [ -x "$5/$program" ] || fail "no $program in $5"
    ;;
  subdirectory)
    fresh_dir "$4"
    mkdir "$4/src" "$4/pkgconfig"
    cat >"$4/src/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.21)
project(tilemap_subdirectory_use LANGUAGES C)
add_subdirectory("$source_dir" tilemap)
add_executable(size "$here/installed/size.c")
target_link_libraries(size PRIVATE tilemap::tilemap)
END
    # pkg-config finds Allegro alone, as where only liballegro4-dev is there.
    allegro_pc=$(pkg-config --variable=pcfiledir allegro)/allegro.pc
    ln -s "$allegro_pc" "$4/pkgconfig/allegro.pc"
    PKG_CONFIG_LIBDIR="$4/pkgconfig" PKG_CONFIG_PATH="" \
      cmake -S "$4/src" -B "$4/build" -DCMAKE_C_COMPILER="$2" -DCMAKE_CXX_COMPILER="$3" \
      -DTILEMAP_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$4/build.log" 2>&1 ||
      { cat "$4/build.log" >&2; fail "cmake cannot configure a project with tilemap as a subdirectory"; }
    cmake --build "$4/build" >>"$4/build.log" 2>&1 || { cat "$4/build.log" >&2; fail "it does not build"; }
    built=$(cd "$4/build" && find . -name CMakeFiles -prune -o -type f \( -name '*.a' -o -perm -u+x \) \
      -print | sort | tr '\n' ' ')
    [ "$built" = "./size ./tilemap/map/libtilemap.a ./tilemap/reader/libfmp.a " ] ||
      fail "built more than the libraries and size: $built"
    check_program "$4/build/size" "$5" "$6"
    ;;
  *) fail "usage: see the head of $0" ;;
esac
echo "PASS"
