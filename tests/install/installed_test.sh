#!/usr/bin/env bash
# The installed libraries used from outside the repository.  KIND is
# `shared` or `static`: what the install at PREFIX holds, checked by each
# command that takes it, together with how the programs it builds link.
#
#   installed_test.sh install BUILD_DIR PREFIX
#       cmake --install BUILD_DIR into PREFIX, which is emptied first; checks
#       the headers, the licence, the changelog, the manual page and that
#       maptool runs from PREFIX/bin.
#   installed_test.sh build-library KIND BUILD_TYPE CC CXX WORK PREFIX [CMAKE_ARGS...]
#       builds the libraries alone in WORK, KIND as BUILD_SHARED_LIBS says,
#       and installs them into PREFIX (emptied first).
#   installed_test.sh pkg-config KIND PREFIX CC WORK MAP MAPTOOL
#   installed_test.sh cmake KIND PREFIX CC WORK MAP MAPTOOL
#       builds installed/size.c (beside this script) in WORK (emptied first)
#       against PREFIX, with the flags of `pkg-config --cflags --libs
#       tilemap` (of a static install, also with --static) or with
#       find_package(tilemap), then checks that it reads MAP's size as
#       maptool info does and names why a missing file does not load.
#   installed_test.sh reader-pkg-config KIND PREFIX CC WORK MAP MAPTOOL
#   installed_test.sh reader-cmake KIND PREFIX CC WORK MAP MAPTOOL
#       the same with installed_reader/size.c and the reader (fmp), whose
#       flags must name no Allegro.
#   installed_test.sh exports PREFIX CC VERSION
#       the shared libraries of PREFIX, of version VERSION: their files and
#       SONAMEs, and that each exports exactly the functions and variables
#       its header declares.
#   installed_test.sh plugin PREFIX CC WORK MAP MAPTOOL
#       links the whole of the static libraries of PREFIX into a shared
#       object, then both size.c programs against that object alone.
#   installed_test.sh reader-alone CC CXX WORK MAP MAPTOOL
#       builds and installs the reader on its own (cmake -S reader) with
#       Allegro out of pkg-config's reach, then size.c against it.
#   installed_test.sh reader-only CC CXX WORK MAP MAPTOOL
#       the same with the whole source tree and TILEMAP_MODULE off.
#   installed_test.sh reader-tests CC CXX WORK
#       builds the whole source tree with TILEMAP_MODULE off and
#       TILEMAP_TESTS on in WORK, where pkg-config knows nothing: the
#       reader's and the FMP writer's tests alone, linked without Allegro,
#       all of them run under ctest and passing.
#   installed_test.sh build-viewer PREFIX CC WORK
#       builds examples/viewer in WORK against PREFIX.
#   installed_test.sh build-example NAME KIND PREFIX CC WORK LIBRARY [PROGRAM]
#       builds examples/NAME in WORK against PREFIX; it makes the program
#       PROGRAM (default NAME), which uses LIBRARY (tilemap or fmp).
#   installed_test.sh subdirectory CC CXX WORK MAP MAPTOOL
#       builds size.c in WORK with this source tree under add_subdirectory,
#       with GoogleTest, Google Benchmark and loadpng out of reach, and checks
#       that only the libraries (the module and the reader) and the program
#       were built and that it reads MAP as above; that the project's
#       cmake --install installs its program alone, and the libraries too
#       with TILEMAP_INSTALL on.
#   installed_test.sh reader-subdirectory CC CXX WORK MAP MAPTOOL
#       the same with the reader's size.c and reader/ alone under
#       add_subdirectory, with Allegro out of reach, and FMP_INSTALL.
set -euo pipefail

here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
source_dir=$(dirname "$(dirname "$here")")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

fresh_dir() {
  rm -rf "$1"
  mkdir -p "$1"
}

# Runs a command with its output in LOG, shown only when it fails.
logged() {  # LOG WHAT COMMAND...
  local log=$1 what=$2
  shift 2
  "$@" >>"$log" 2>&1 || { cat "$log" >&2; fail "$what"; }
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

# Configures the project $1 in $2 as where pkg-config knows nothing, or only
# the packages whose files lie in $3 (made empty if missing); more
# arguments go to cmake.
configure_with_pkg_config_of() {  # SOURCE BUILD PC_DIR CMAKE_ARGS...
  local source=$1 build=$2 pc_dir=$3
  shift 3
  mkdir -p "$pc_dir"
  logged "$build.log" "cmake cannot configure $source with pkg-config's packages in $pc_dir only" \
    env PKG_CONFIG_LIBDIR="$pc_dir" PKG_CONFIG_PATH="" cmake -S "$source" -B "$build" "$@"
}

# The libraries and programs built in the build tree $1, on one line.
built_under() {
  (cd "$1" && find . -name CMakeFiles -prune -o -type f \( -name '*.a' -o -perm -u+x \) -print |
    sort | tr '\n' ' ')
}

# Every file and link under $1, relative to it, on one line.
files_under() {
  (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | sort | tr '\n' ' ')
}

# The library directory of the install at PREFIX, from the package MODULE.
libdir_of() {  # PREFIX MODULE
  local pc
  pc=$(find "$1" -name "$2.pc" | head -1)
  [ -n "$pc" ] || fail "no $2.pc under $1"
  PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=libdir "$2"
}

# The install at PREFIX holds LIBRARY as KIND, and in no other form.
check_install_kind() {  # KIND PREFIX LIBRARY
  local libdir
  libdir=$(libdir_of "$2" "$3")
  case "$1" in
    shared)
      [ -e "$libdir/lib$3.so" ] || fail "no lib$3.so in $libdir"
      [ ! -e "$libdir/lib$3.a" ] || fail "a shared install holds lib$3.a"
      ;;
    static)
      [ -e "$libdir/lib$3.a" ] || fail "no lib$3.a in $libdir"
      [ -z "$(find "$libdir" -name "lib$3.so*")" ] || fail "a static install holds lib$3.so"
      ;;
    *) fail "unknown kind $1" ;;
  esac
}

# PROGRAM links LIBRARY as KIND: shared, it needs the library's file of the
# install at PREFIX and finds it when it runs; static, it needs no such file.
check_linkage() {  # KIND PROGRAM PREFIX LIBRARY
  local needed found
  needed=$(readelf -d "$2" | sed -n "s/.*(NEEDED).*\[\(lib$4\.so[^]]*\)\]/\1/p")
  if [ "$1" = static ]; then
    [ -z "$needed" ] || fail "$2 needs $needed, but links lib$4 statically"
    echo "$2: lib$4 linked in"
    return
  fi
  [ -n "$needed" ] || fail "$2 does not use lib$4.so"
  found=$(ldd "$2" | awk -v lib="$needed" '$1 == lib { print $3 }')
  [ -n "$found" ] || fail "ldd does not list $needed for $2"
  [ -e "$found" ] || fail "$2 does not find $needed: $(ldd "$2")"
  case "$(realpath "$found")" in
    "$(realpath "$3")"/*) echo "$2: $needed from $found" ;;
    *) fail "$2 takes $needed from $found, not from $3" ;;
  esac
}

# Builds SOURCE into WORK/size with the flags of `pkg-config --cflags --libs
# MODULE` (and OPTIONS), found under PREFIX; leaves them in $flags.  A
# program of a shared install finds the library through its RPATH.
build_with_pkg_config() {  # MODULE SOURCE KIND PREFIX CC WORK [OPTIONS...]
  local module=$1 source=$2 kind=$3 prefix=$4 cc=$5 work=$6 pc rpath=()
  shift 6
  pc=$(find "$prefix" -name "$module.pc" | head -1)
  [ -n "$pc" ] || fail "no $module.pc under $prefix"
  flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config "$@" --cflags --libs "$module") ||
    fail "pkg-config does not know $module"
  echo "pkg-config $* --cflags --libs $module: $flags"
  [ "$kind" = static ] || rpath=("-Wl,-rpath,$(libdir_of "$prefix" "$module")")
  # shellcheck disable=SC2086
  "$cc" -std=c11 -Wall -Wextra -Werror "$source" -o "$work/size" $flags "${rpath[@]}" ||
    fail "$source does not build with pkg-config's flags"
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

# The program of tests/install/installed (tilemap) or installed_reader (fmp),
# built against the install at PREFIX with pkg-config or CMake, checked.
use_install() {  # WAY LIBRARY KIND PREFIX CC WORK MAP MAPTOOL
  local way=$1 library=$2 kind=$3 prefix=$4 cc=$5 work=$6 program
  local project=$here/installed
  [ "$library" = tilemap ] || project=$here/installed_reader
  check_install_kind "$kind" "$prefix" "$library"
  fresh_dir "$work"
  if [ "$way" = cmake ]; then
    build_project "$project" "$work/build" "$prefix" "$cc"
    program=$work/build/size
  else
    build_with_pkg_config "$library" "$project/size.c" "$kind" "$prefix" "$cc" "$work"
    if [ "$library" = fmp ]; then
      case "$flags" in *alleg*) fail "the reader's flags name Allegro: $flags" ;; esac
    fi
    program=$work/size
  fi
  check_linkage "$kind" "$program" "$prefix" "$library"
  check_program "$program" "$7" "$8"
  if [ "$way" = pkg-config ] && [ "$kind" = static ]; then
    # The flags of a static link, as a program that links only statically asks.
    build_with_pkg_config "$library" "$project/size.c" "$kind" "$prefix" "$cc" "$work" --static
    check_program "$program" "$7" "$8"
  fi
}

# The functions and variables that HEADER declares itself (not those of the
# headers it includes), one a line: the header preprocessed as C with the
# flags of the installed package MODULE, kept from its own lines, the bodies
# of its structures dropped and the rest cut into declarations.  A
# function's name comes before its first parenthesis, a variable's last in
# each part of its declaration, array sizes left out; typedefs declare
# neither.
declared_names() {  # CC HEADER MODULE_PC_DIR MODULE
  local cflags
  cflags=$(PKG_CONFIG_PATH=$3 pkg-config --cflags "$4")
  # shellcheck disable=SC2086
  "$1" -E -x c $cflags "$2" | awk -v own="\"$2\"" '
    /^# [0-9]+ "/ { mine = ($3 == own); next }
    mine && !/^#/ { text = text " " $0 }
    END {
      while (gsub(/\{[^{}]*\}/, "", text)) {}
      n = split(text, declarations, ";")
      for (i = 1; i <= n; i++) {
        d = declarations[i]
        if (d ~ /^[ \t]*typedef[ \t]/ || d !~ /[A-Za-z_]/) continue
        if (match(d, /[A-Za-z_][A-Za-z0-9_]*[ \t]*\(/)) {
          name = substr(d, RSTART, RLENGTH)
          sub(/[ \t]*\($/, "", name)
          print name
          continue
        }
        gsub(/\[[^]]*\]/, "", d)
        m = split(d, parts, ",")
        for (j = 1; j <= m; j++)
          if (match(parts[j], /[A-Za-z_][A-Za-z0-9_]*[ \t]*$/)) {
            name = substr(parts[j], RSTART, RLENGTH)
            sub(/[ \t]*$/, "", name)
            print name
          }
      }
    }' | sort -u
}

# LIBRARY's shared library under PREFIX: lib<name>.so.VERSION with the SONAME
# lib<name>.so.<major>, the links to it, and exactly HEADER's names exported.
check_shared_library() {  # PREFIX CC VERSION LIBRARY HEADER
  local libdir pc_dir header so soname declared exported differences
  check_install_kind shared "$1" "$4"
  libdir=$(libdir_of "$1" "$4")
  pc_dir=$(dirname "$(find "$1" -name "$4.pc" | head -1)")
  header=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=includedir "$4")/$5
  so=lib$4.so
  [ -f "$libdir/$so.$3" ] || fail "no $so.$3 in $libdir"
  [ ! -L "$libdir/$so.$3" ] || fail "$so.$3 is a link, not the library"
  [ "$(readlink "$libdir/$so.${3%%.*}")" = "$so.$3" ] || fail "$so.${3%%.*} is no link to $so.$3"
  [ "$(readlink "$libdir/$so")" = "$so.${3%%.*}" ] || fail "$so is no link to $so.${3%%.*}"
  soname=$(readelf -d "$libdir/$so.$3" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "$so.${3%%.*}" ] || fail "$so.$3 has the SONAME '$soname'"
  declared=$(declared_names "$2" "$header" "$pc_dir" "$4")
  [ -n "$declared" ] || fail "no declaration found in $5"
  exported=$(nm -D --defined-only "$libdir/$so.$3" | awk '{ print $NF }' | sort -u)
  differences=$(comm -3 <(echo "$declared") <(echo "$exported") |
    sed -e 's/^\t\(.*\)/exported, not declared in '"$5"': \1/' \
        -e '/^exported/!s/^/declared in '"$5"', not exported: /')
  [ -z "$differences" ] || fail "$so.$3: $differences"
  check_former_names "$header" "$exported" "$so.$3"
  echo "$so.$3 ($soname) exports the $(echo "$declared" | wc -l) names of $5"
}

# The former names a header keeps as macros ("#define old_name new_name"
# after "Former names") are no symbols, which the comparison above does
# not see: each must name a call that EXPORTED holds and be no symbol itself.
check_former_names() {  # HEADER EXPORTED LIBRARY
  local old new
  while read -r old new; do
    grep -qx "$new" <<<"$2" || fail "$3: the former name $old names $new, which is not exported"
    ! grep -qx "$old" <<<"$2" || fail "$3: the former name $old is exported as well"
  done < <(sed -n '/Former names/,$s/^#define \([a-z_][a-z0-9_]*\) \([a-z_][a-z0-9_]*\)$/\1 \2/p' "$1")
}

# Builds and installs the project at SOURCE in WORK/build, where pkg-config
# knows nothing (no Allegro), into WORK/prefix, then the reader's size.c
# against the install with pkg-config.  More arguments go to cmake.
build_reader_without_allegro() {  # SOURCE CC CXX WORK MAP MAPTOOL CMAKE_ARGS...
  local source=$1 cc=$2 cxx=$3 work=$4 map=$5 maptool=$6
  shift 6
  fresh_dir "$work"
  configure_with_pkg_config_of "$source" "$work/build" "$work/no-packages" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DTILEMAP_WERROR=ON "$@"
  logged "$work/build.log" "the reader does not build" cmake --build "$work/build"
  built=$(built_under "$work/build")
  logged "$work/build.log" "the reader does not install" \
    cmake --install "$work/build" --prefix "$work/prefix"
  [ ! -e "$work/prefix/include/tilemap.h" ] || fail "the reader alone installs tilemap.h"
  use_install pkg-config fmp static "$work/prefix" "$cc" "$work/use" "$map" "$maptool"
}

# The build tree $1, of the source tree with the module off and the tests
# on, holds the reader, the FMP writer, the tests' helpers without Allegro
# and the reader's test programs, none of them linked with Allegro; ctest
# runs every test of them.
check_reader_tests_build() {  # BUILD
  local build=$1 built expected program listed=0 registered
  built=$(built_under "$build")
  expected="./fmpwriter/libfmpwriter.a ./reader/libfmp.a ./tests/fmpwriter/fmpwriter_tests"
  expected+=" ./tests/harness/libtest_support.a ./tests/reader/geometry_tests"
  expected+=" ./tests/reader/layer_encode_tests ./tests/reader/reader_tests"
  expected+=" ./tests/reader/save_tests ./tests/reader/write_whole_tests "
  [ "$built" = "$expected" ] || fail "built other than the reader's tests: $built"
  if grep -rl --include=link.txt alleg "$build"; then fail "a link line above names Allegro"; fi
  for program in reader/reader_tests reader/geometry_tests reader/layer_encode_tests \
    reader/save_tests reader/write_whole_tests fmpwriter/fmpwriter_tests; do
    if ldd "$build/tests/$program" | grep alleg; then fail "$program loads Allegro"; fi
    listed=$((listed + $("$build/tests/$program" --gtest_list_tests | grep -c '^  ')))
  done
  registered=$(ctest --test-dir "$build" -N | sed -n 's/^Total Tests: //p')
  [ "$listed" -gt 0 ] && [ "$registered" = "$listed" ] ||
    fail "ctest has $registered tests, the programs $listed"
  echo "the reader's tests without the module: $registered tests in $built"
}

# A project in WORK/src that builds size.c from TEST_PROJECT with SUBDIR
# under add_subdirectory, links it to TARGET and installs it.
write_parent_project() {  # WORK SUBDIR TEST_PROJECT TARGET
  mkdir -p "$1/src"
  cat >"$1/src/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.21)
project(tilemap_subdirectory_use LANGUAGES C)
add_subdirectory("$2" vendored)
add_executable(size "$3/size.c")
target_link_libraries(size PRIVATE $4)
install(TARGETS size)
END
}

# The parent project of WORK installs its program alone; configured again
# with OPTION on (and pkg-config's packages in PC_DIR, as before), it
# installs also the files named in EXPECTED.
check_parent_install() {  # WORK PC_DIR OPTION EXPECTED...
  local work=$1 pc_dir=$2 option=$3 installed
  shift 3
  logged "$work/build.log" "the project does not install" \
    cmake --install "$work/build" --prefix "$work/prefix"
  installed=$(files_under "$work/prefix")
  [ "$installed" = "bin/size " ] ||
    fail "the project's install holds more than its program: $installed"
  configure_with_pkg_config_of "$work/src" "$work/build" "$pc_dir" -D"$option"=ON
  logged "$work/build.log" "the project does not install with $option on" \
    cmake --install "$work/build" --prefix "$work/prefix-$option"
  installed=$(files_under "$work/prefix-$option")
  for f in bin/size "$@"; do
    case " $installed" in *" $f "*) ;; *) fail "$option on does not install $f: $installed" ;; esac
  done
  echo "installed with $option: $installed"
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
  build-library)
    kind=$2 build_type=$3 cc=$4 cxx=$5 work=$6 prefix=$7
    shift 7
    case "$kind" in shared) shared=ON ;; static) shared=OFF ;; *) fail "unknown kind $kind" ;; esac
    fresh_dir "$work"
    rm -rf "$prefix"
    logged "$work/build.log" "cmake cannot configure the $kind libraries" \
      cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE="$build_type" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_SHARED_LIBS=$shared \
      -DTILEMAP_GAME=OFF -DTILEMAP_TOOLS=OFF -DTILEMAP_EXAMPLES=OFF -DTILEMAP_WERROR=ON "$@"
    logged "$work/build.log" "the $kind libraries do not build" cmake --build "$work/build"
    logged "$work/build.log" "the $kind libraries do not install" \
      cmake --install "$work/build" --prefix "$prefix"
    check_install_kind "$kind" "$prefix" tilemap
    check_install_kind "$kind" "$prefix" fmp
    ;;
  pkg-config | cmake)
    use_install "$1" tilemap "$2" "$3" "$4" "$5" "$6" "$7"
    ;;
  reader-pkg-config | reader-cmake)
    use_install "${1#reader-}" fmp "$2" "$3" "$4" "$5" "$6" "$7"
    ;;
  exports)
    check_shared_library "$2" "$3" "$4" fmp fmp.h
    check_shared_library "$2" "$3" "$4" tilemap tilemap.h
    ;;
  plugin)
    prefix=$2 cc=$3 work=$4
    check_install_kind static "$prefix" tilemap
    check_install_kind static "$prefix" fmp
    fresh_dir "$work"
    libdir=$(libdir_of "$prefix" tilemap)
    flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --static --libs tilemap)
    # Every object of both archives: one that is not position-independent
    # cannot go into a shared object.
    # shellcheck disable=SC2086
    "$cc" -shared -o "$work/libplugin.so" -Wl,--whole-archive "$libdir/libtilemap.a" \
      "$libdir/libfmp.a" -Wl,--no-whole-archive $flags ||
      fail "the static libraries do not go into a shared object"
    cflags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags tilemap)
    # Allegro, and what else the libraries ask of every program (the
    # sanitizers' runtimes of a sanitized build), but not the libraries.
    others=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --libs-only-other tilemap)
    allegro=$(pkg-config --libs allegro)
    # clang's C++ part of the sanitizers' runtime needs the C++ library named,
    # which here only the plugin links.
    case "$others" in *-fsanitize-link-c++-runtime*) others="$others -lstdc++" ;; esac
    for library in tilemap fmp; do
      project=$here/installed
      [ "$library" = tilemap ] || project=$here/installed_reader
      # shellcheck disable=SC2086
      "$cc" -std=c11 -Wall -Wextra -Werror $cflags "$project/size.c" -o "$work/size-$library" \
        -L"$work" -lplugin -Wl,-rpath,"$work" $allegro $others ||
        fail "$project/size.c does not build against the shared object"
      readelf -d "$work/size-$library" | grep -q '(NEEDED).*\[libplugin\.so\]' ||
        fail "size-$library does not use libplugin.so"
      check_linkage static "$work/size-$library" "$prefix" "$library"
      check_program "$work/size-$library" "$5" "$6"
    done
    ;;
  reader-alone)
    build_reader_without_allegro "$source_dir/reader" "$2" "$3" "$4" "$5" "$6"
    [ "$built" = "./libfmp.a " ] || fail "built more than the reader: $built"
    ;;
  reader-only)
    build_reader_without_allegro "$source_dir" "$2" "$3" "$4" "$5" "$6" -DTILEMAP_MODULE=OFF
    [ "$built" = "./reader/libfmp.a " ] || fail "built more than the reader: $built"
    ;;
  reader-tests)
    cc=$2 cxx=$3 work=$4
    fresh_dir "$work"
    configure_with_pkg_config_of "$source_dir" "$work/build" "$work/no-packages" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DTILEMAP_WERROR=ON \
      -DTILEMAP_MODULE=OFF -DTILEMAP_TESTS=ON
    logged "$work/build.log" "the reader's tests do not build" cmake --build "$work/build" -j 2
    check_reader_tests_build "$work/build"
    logged "$work/ctest.log" "the reader's tests fail" \
      ctest --test-dir "$work/build" --output-on-failure -j 2
    ;;
  build-viewer)
    fresh_dir "$4"
    build_project "$source_dir/examples/viewer" "$4" "$2" "$3"
    [ -x "$4/viewer" ] || fail "no viewer in $4"
    ;;
  build-example)
    fresh_dir "$6"
    build_project "$source_dir/examples/$2" "$6" "$4" "$5"
    program=${8:-$2}
    [ -x "$6/$program" ] || fail "no $program in $6"
    check_linkage "$3" "$6/$program" "$4" "$7"
    ;;
  subdirectory)
    work=$4
    fresh_dir "$work"
    write_parent_project "$work" "$source_dir" "$here/installed" tilemap::tilemap
    # pkg-config finds Allegro alone, as where only liballegro4-dev is there.
    mkdir "$work/pkgconfig"
    ln -s "$(pkg-config --variable=pcfiledir allegro)/allegro.pc" "$work/pkgconfig/allegro.pc"
    configure_with_pkg_config_of "$work/src" "$work/build" "$work/pkgconfig" \
      -DCMAKE_C_COMPILER="$2" -DCMAKE_CXX_COMPILER="$3" -DTILEMAP_WERROR=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    logged "$work/build.log" "it does not build" cmake --build "$work/build"
    built=$(built_under "$work/build")
    [ "$built" = "./size ./vendored/map/libtilemap.a ./vendored/reader/libfmp.a " ] ||
      fail "built more than the libraries and size: $built"
    check_program "$work/build/size" "$5" "$6"
    check_parent_install "$work" "$work/pkgconfig" TILEMAP_INSTALL include/tilemap.h include/fmp.h \
      lib/libtilemap.a lib/libfmp.a lib/pkgconfig/tilemap.pc lib/pkgconfig/fmp.pc \
      lib/cmake/tilemap/tilemapConfig.cmake lib/cmake/fmp/fmpConfig.cmake \
      share/doc/tilemap/LICENSE
    ;;
  reader-subdirectory)
    work=$4
    fresh_dir "$work"
    write_parent_project "$work" "$source_dir/reader" "$here/installed_reader" fmp::fmp
    configure_with_pkg_config_of "$work/src" "$work/build" "$work/no-packages" \
      -DCMAKE_C_COMPILER="$2" -DCMAKE_CXX_COMPILER="$3" -DTILEMAP_WERROR=ON
    logged "$work/build.log" "it does not build" cmake --build "$work/build"
    built=$(built_under "$work/build")
    [ "$built" = "./size ./vendored/libfmp.a " ] ||
      fail "built more than the reader and size: $built"
    check_program "$work/build/size" "$5" "$6"
    check_parent_install "$work" "$work/no-packages" FMP_INSTALL include/fmp.h lib/libfmp.a \
      lib/pkgconfig/fmp.pc lib/cmake/fmp/fmpConfig.cmake
    ;;
  *) fail "usage: see the head of $0" ;;
esac
echo "PASS"
