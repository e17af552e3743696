#!/usr/bin/env bash
# What may depend on what.  The format library (reader/) and the exact-bytes
# writer (fmpwriter/) stand at the bottom, the Allegro module (map/) and the
# Tiled bridge (tiled/) on them, the programs on top; nothing depends upward,
# and the Tiled bridge needs no Allegro.  Checked twice: on the build's own
# graph of targets (cmake --graphviz of a fresh configure of SOURCE_DIR in
# WORK), and on the sources, where no file outside the format library (and
# the writer and the tests, which write malformed maps on purpose) spells
# out a chunk tag in code or includes the format's byte layout.
#
#   layout_test.sh SOURCE_DIR WORK
set -euo pipefail

source_dir=$1
work=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source_dir" -B "$work/build" --graphviz="$work/targets.dot" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }

# Every edge "a -> b" of the graph, one a line.
edges=$(sed -n 's|.*// \(.*\) -> \(.*\)$|\1 \2|p' "$work/targets.dot" | sort -u)

# The floor of each of the project's libraries; targets not named here are
# programs (floor 3) when the project defines them, outside libraries else.
floor_of() {
  case $1 in
    fmp | fmp_objects | fmp_internal | fmp_layout | fmpwriter) echo 1 ;;
    tilemap | tilemap_objects | tilemap_internal | fmp_tiled | fmp_tiled_internal) echo 2 ;;
    *) echo 0 ;;
  esac
}

# Everything TARGET reaches through the graph, itself left out.
reaches() {
  local -A seen=()
  local queue=("$1") next
  while ((${#queue[@]})); do
    next=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r from to; do
      [ "$from" = "$next" ] && [ -z "${seen[$to]:-}" ] || continue
      seen[$to]=1
      queue+=("$to")
    done <<<"$edges"
  done
  printf '%s\n' "${!seen[@]}" | grep -vx "$1" || true
}

allegro_targets='PkgConfig::ALLEGRO|PkgConfig::LOADPNG|allegro_headless'
for library in fmp fmp_internal fmpwriter tilemap tilemap_internal fmp_tiled fmp_tiled_internal; do
  grep -qE "^$library |^[^ ]+ $library\$" <<<"$edges" || { fail "no target $library in the build"; continue; }
  floor=$(floor_of "$library")
  while read -r used; do
    [ -n "$used" ] || continue
    used_floor=$(floor_of "$used")
    if [ "$used_floor" -gt "$floor" ]; then
      fail "$library (floor $floor) depends upward on $used (floor $used_floor)"
    fi
    if grep -q "label = \"$used\", shape = egg" "$work/targets.dot"; then
      fail "$library depends on the program $used"
    fi
    case $library in
      fmp | fmp_internal | fmpwriter | fmp_tiled | fmp_tiled_internal)
        if [[ $used =~ ^($allegro_targets)$ ]]; then fail "$library depends on Allegro ($used)"; fi ;;
    esac
  done <<<"$(reaches "$library")"
done

# The format's facts stay in the format library.
cd "$source_dir"
tags='"(MPHD|BKDT|BGFX|AGFX|CMAP|ANDT|BODY|LYR[1-7]|NOVC|FORM|FMAP)"'
outside=(':(exclude)reader/' ':(exclude)fmpwriter/' ':(exclude)tests/' ':(exclude)fuzz/')
# Comments may name a chunk for the reader of the code; code may not.
# (a line's comment is what follows "//" or "/*", or the whole line after a
# leading "*").
code_only() {
  sed -E 's#^([^:]+:[0-9]+:)\s*\*.*#\1#; s#(//|/\*).*##' | grep -E "$tags" || true
}
spelled=$(git grep -nE "$tags" -- '*.c' '*.cpp' '*.h' "${outside[@]}" | code_only)
if [ -n "$spelled" ]; then
  fail "chunk tags spelled out outside the format library:"$'\n'"$spelled"
fi
if layout=$(git grep -n '#include "fmp_layout.h"' -- '*.c' '*.cpp' '*.h' "${outside[@]}"); then
  fail "the format's byte layout included outside the format library:"$'\n'"$layout"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the layout holds: nothing depends upward, the format's facts stay in reader/"
