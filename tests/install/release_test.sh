#!/usr/bin/env bash
# What a release carries besides the code: maptool's manual page, the
# changelog and the packages that cpack makes.
#
#   release_test.sh manual MAPTOOL PAGE VERSION WORK
#       PAGE renders without a warning from mandoc's lint, groff or man,
#       names VERSION, and has a section for every command that
#       `MAPTOOL help` names, with every option that `MAPTOOL help COMMAND`
#       lists, and an entry for each of the tool's own options; it has no
#       section for a command the tool does not know.
#   release_test.sh changelog CHANGELOG VERSION
#       the changelog's latest release is VERSION, with a date.
#   release_test.sh packages BUILD_DIR WORK VERSION CC MAP
#       cpack makes a Debian package and a .tar.gz of BUILD_DIR in WORK
#       (emptied first).  The Debian package's control names the package,
#       VERSION, the machine's architecture and Allegro among its
#       dependencies; its files are those of the .tar.gz; its maptool runs
#       and gives VERSION; and the C programs of tests/install/installed
#       and installed_reader build against what it holds with pkg-config
#       and read MAP as its maptool does.
set -euo pipefail

here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

fresh_dir() {
  rm -rf "$1"
  mkdir -p "$1"
}

need() {
  command -v "$1" >/dev/null || fail "$1 is not installed (scripts/packages names it)"
}

# The lines of the section or subsection of the rendered page $1 whose
# heading is $2 or starts with $2 and a space, up to the next heading.
section_of() {
  awk -v heading="$2" '
    /^[^ ]/ || /^   [^ ]/ {
      line = $0
      sub(/^ +/, "", line)
      inside = line == heading || index(line, heading " ") == 1
      next
    }
    inside' "$1"
}

# Whether the rendered lines $1 hold an entry (a tag line, as .TP makes)
# for option $2, alone or among other names ("-h, --help").
has_entry() {
  grep -qE -- "^       (-[^ ,]+, )*$2(,| |$)" <<<"$1"
}

check_manual() {  # MAPTOOL PAGE VERSION WORK
  local tool=$1 page=$2 version=$3 work=$4 text lint warnings command option tool_help
  need mandoc
  need man
  need groff
  fresh_dir "$work"
  lint=$(mandoc -T lint -W all "$page" 2>&1) || fail "mandoc -T lint: $lint"
  [ -z "$lint" ] || fail "mandoc -T lint: $lint"
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" >"$work/man.txt" 2>"$work/man.err" ||
    fail "man -l cannot show $page: $(cat "$work/man.err")"
  [ ! -s "$work/man.err" ] || fail "man -l warns: $(cat "$work/man.err")"
  [ -s "$work/man.txt" ] || fail "man -l shows nothing of $page"
  mandoc -T ascii "$page" | sed 's/.\x08//g' >"$work/page.txt"
  text="$work/page.txt"
  grep -q "^tilemap $version  " "$text" || fail "the page does not name version $version"

  tool_help=$("$tool" help)
  # The commands the help lists; with them the words that its usage lines
  # and quotes give as "maptool WORD" (help, version); the options it names
  # (--help, --version).
  local listed commands options
  listed=$(sed -n '/^Commands:$/,/^$/p' <<<"$tool_help" | awk 'NR > 1 && NF { print $1 }')
  [ -n "$listed" ] || fail "maptool help lists no command"
  commands=$( (echo "$listed"; grep -oE '(^usage: +|^ +|")maptool [a-z]+' <<<"$tool_help" |
    awk '{ print $NF }') | sort -u)
  options=$(grep -oE '(^|[ "])--?[a-z][a-z-]*' <<<"$tool_help" | tr -d ' "' | sort -u)
  grep -qx -- --version <<<"$options" || fail "maptool help names no --version: $tool_help"

  for command in $commands; do
    local subsection command_options=""
    subsection=$(section_of "$text" "maptool $command")
    [ -n "$subsection" ] || fail "the page has no section on maptool $command"
    # help and version take no options of their own
    if grep -qx "$command" <<<"$listed"; then
      command_options=$("$tool" help "$command" | sed -n '/^Options:$/,/^$/p' |
        { grep -oE '^  -[-a-z]*' || true; } | tr -d ' ')
    fi
    for option in $command_options; do
      has_entry "$subsection" "$option" ||
        fail "the section on maptool $command has no entry for $option"
    done
    # shellcheck disable=SC2086 # the options on one line
    echo "maptool $command: a section, with" ${command_options:-no options}
  done
  for option in $options; do
    has_entry "$(section_of "$text" OPTIONS)" "$option" || fail "OPTIONS has no entry for $option"
  done
  echo "options of maptool itself: ${options//$'\n'/ }"
  # No section on a command that the tool no longer has.
  while read -r command; do
    grep -qx "$command" <<<"$commands" || fail "the page has a section on maptool $command, \
which maptool does not know"
  done < <(grep -E '^   maptool ' "$text" | awk '{ print $2 }')
}

check_changelog() {  # CHANGELOG VERSION
  local heading
  heading=$(grep -m1 -E '^## \[[0-9]' "$1") || fail "$1 names no release"
  [[ $heading =~ ^##\ \[([^]]+)\]\ -\ ([0-9]{4}-[0-9]{2}-[0-9]{2})$ ]] ||
    fail "the latest release in $1 is not headed '## [VERSION] - YYYY-MM-DD': $heading"
  [ "${BASH_REMATCH[1]}" = "$2" ] ||
    fail "the latest release in $1 is ${BASH_REMATCH[1]}, the build's version is $2"
  echo "$heading"
}

# The files (not the directories) of a package listing, one a line, each
# without the first $2 parts of its path.
files_of() {
  grep -v '/$' | cut -d/ -f"$(($2 + 1))"- | sort
}

check_packages() {  # BUILD_DIR WORK VERSION CC MAP
  local build=$1 work=$2 version=$3 cc=$4 map=$5 arch deb tgz root field
  need cpack
  need dpkg-deb
  need dpkg-shlibdeps
  fresh_dir "$work"
  for generator in DEB TGZ; do
    cpack -G "$generator" --config "$build/CPackConfig.cmake" -B "$work/packages" \
      >"$work/cpack-$generator.log" 2>&1 ||
      { cat "$work/cpack-$generator.log" >&2; fail "cpack -G $generator fails"; }
  done
  arch=$(dpkg --print-architecture)
  deb=$work/packages/tilemap_${version}_$arch.deb
  tgz=$(find "$work/packages" -maxdepth 1 -name "tilemap-$version-*.tar.gz")
  [ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/packages")"
  [ -n "$tgz" ] || fail "no tilemap-$version-*.tar.gz: $(ls "$work/packages")"

  for field in "Package tilemap" "Version $version" "Architecture $arch"; do
    [ "$(dpkg-deb -f "$deb" "${field% *}")" = "${field#* }" ] ||
      fail "the package's ${field% *} is '$(dpkg-deb -f "$deb" "${field% *}")', not '${field#* }'"
  done
  # liballegro4-dev for the headers, liballegro4.4 as dpkg-shlibdeps finds
  # that maptool needs it.
  for dependency in liballegro4-dev liballegro4.4; do
    dpkg-deb -f "$deb" Depends | grep -qE "(^|, )$dependency( |,|$)" ||
      fail "the package does not depend on $dependency: $(dpkg-deb -f "$deb" Depends)"
  done
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package names no maintainer"
  dpkg-deb -f "$deb" Package Version Architecture Depends

  diff <(dpkg-deb -c "$deb" | awk '{ print $6 }' | files_of - 2) \
    <(tar tzf "$tgz" | files_of - 1) >"$work/contents.diff" ||
    fail "the Debian package (<) and the .tar.gz (>) hold other files: $(cat "$work/contents.diff")"

  dpkg-deb -x "$deb" "$work/deb"
  root=$work/deb/usr
  for f in include/tilemap.h include/tilemap_version.h include/fmp.h include/fmp_version.h \
    bin/maptool share/man/man1/maptool.1 share/doc/tilemap/LICENSE \
    share/doc/tilemap/CHANGELOG.md; do
    [ -f "$root/$f" ] || fail "the package has no usr/$f"
  done
  [ "$("$root/bin/maptool" --version | head -1)" = "maptool $version" ] ||
    fail "the package's maptool says '$("$root/bin/maptool" --version)', not maptool $version"
  # The package holds the libraries as the build made them.
  local kind=static
  compgen -G "$root/lib*/libtilemap.so*" >/dev/null && kind=shared
  bash "$here/installed_test.sh" pkg-config "$kind" "$root" "$cc" "$work/use" "$map" \
    "$root/bin/maptool"
  bash "$here/installed_test.sh" reader-pkg-config "$kind" "$root" "$cc" "$work/use-reader" "$map" \
    "$root/bin/maptool"
}

case "${1:-}" in
  manual) check_manual "$2" "$3" "$4" "$5" ;;
  changelog) check_changelog "$2" "$3" ;;
  packages) check_packages "$2" "$3" "$4" "$5" "$6" ;;
  *) fail "usage: see the head of $0" ;;
esac
echo "PASS"
