#!/bin/bash
# The Tiled bridge needs no Allegro: no symbol its archive leaves undefined
# is one Allegro's library defines, and a program linked with the bridge
# and the reader alone does not load Allegro.  The module's own archive,
# which does call Allegro, shows that the check finds such symbols.
#   tiled_no_allegro_test.sh LIBFMP_TILED.a PROGRAM MODULE_LIBRARY
set -euo pipefail
archive=$1 program=$2 module=$3

libdir=$(pkg-config --variable=libdir allegro)
allegro=$(ls "$libdir"/liballeg.so* 2>/dev/null | head -1)
[[ -n $allegro ]] || { echo "no liballeg.so in $libdir"; exit 1; }

defined_by_allegro=$(mktemp) wanted=$(mktemp)
trap 'rm -f "$defined_by_allegro" "$wanted"' EXIT
nm -D --defined-only "$allegro" | awk '{print $NF}' | sort -u >"$defined_by_allegro"
[[ -s $defined_by_allegro ]] || { echo "$allegro defines nothing"; exit 1; }

# The undefined symbols of an archive that Allegro defines.
allegro_symbols_wanted() {
  nm -u "$1" 2>/dev/null | awk 'NF == 2 && $1 == "U" {print $2}' | sort -u >"$wanted"
  [[ -s $wanted ]] || { echo "$1 leaves no symbol undefined: not an archive?"; exit 1; }
  comm -12 "$wanted" "$defined_by_allegro"
}

found=$(allegro_symbols_wanted "$archive")
if [[ -n $found ]]; then
  echo "$archive needs Allegro's symbols:"; echo "$found" | head -20; exit 1
fi

if [[ $module == *.a ]]; then
  if [[ -z $(allegro_symbols_wanted "$module") ]]; then
    echo "the check finds no Allegro symbol even in $module"; exit 1
  fi
fi

if readelf -d "$program" | grep -i 'NEEDED.*alleg'; then
  echo "$program loads Allegro"; exit 1
fi
