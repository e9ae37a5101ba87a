#!/bin/sh
# What a build directory installs, and the Debian package made from it.
#
#   install_test.sh tree BUILD_DIR CMAKE           the install tree in a temporary prefix
#   install_test.sh package BUILD_DIR CMAKE CPACK  the package holds that tree under /usr
#
# Exit code 0: passed, 77: skipped (a tool the check needs is missing), anything else: failed.
set -eu
part=$1
build=$2
cmake=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 77
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)

# The version that drk itself reports, from its version text.
version_of() {
  "$1" '/V' | tr -d '\r' | sed -n 's/^DRK\.COM - Version \([^ ]*\) - .*/\1/p'
}

# The version in dorsik's version text.
pager_version_of() {
  "$1" --version | sed -n 's/^dorsik (Dorsik) \(.*\)$/\1/p'
}

check_tree() {
  for file in bin/drk share/doc/dorsik/README.md share/doc/dorsik/LICENSE \
    share/doc/dorsik/copyright share/doc/dorsik/samples/sample.txt; do
    echo "$installed" | grep -qx "$file" || fail "the install tree lacks $file"
  done
  # Compressed where gzip was there at build time, as Debian keeps manual pages.
  manual=$(echo "$installed" | grep -x 'share/man/man1/drk\.1\(\.gz\)\{0,1\}') ||
    fail "the install tree lacks the manual page drk(1)"
  pager_manual=$(echo "$installed" | grep -x 'share/man/man1/dorsik\.1\(\.gz\)\{0,1\}') ||
    fail "the install tree lacks the manual page dorsik(1)"
  [ -x "$prefix/bin/drk" ] || fail "bin/drk is not executable"
  # dorsik is drk under a second name: a link beside it that still leads to it when the tree
  # is moved.
  [ -L "$prefix/bin/dorsik" ] && [ "$(readlink "$prefix/bin/dorsik")" = drk ] ||
    fail "bin/dorsik is not a link to drk"

  # The installed program runs from where it was installed, with the quoted switches.
  "$prefix/bin/drk" '/?' | grep -q 'DRK /FILENAME.EXT /TITLE(optional) /MONO(optional)' ||
    fail "drk '/?' does not write the usage text"
  [ -n "$(version_of "$prefix/bin/drk")" ] || fail "drk '/V' does not write the version text"
  [ "$(pager_version_of "$prefix/bin/dorsik")" = "$(version_of "$prefix/bin/drk")" ] ||
    fail "dorsik --version does not write drk's version"
  # Its output not a terminal, dorsik FILE copies the file.
  "$prefix/bin/dorsik" "$prefix/share/doc/dorsik/LICENSE" | cmp -s - "$prefix/share/doc/dorsik/LICENSE" ||
    fail "dorsik FILE | cat does not pass the file through"

  # man finds the page under the prefix, and it renders without a single warning.
  if command -v man >/dev/null 2>&1; then
    man -M "$prefix/share/man" -w drk >/dev/null || fail "man does not find drk(1) in the prefix"
    man -M "$prefix/share/man" -w dorsik >/dev/null ||
      fail "man does not find dorsik(1) in the prefix"
  fi
  command -v groff >/dev/null 2>&1 || skip "groff is missing: the manual pages were not rendered"
  for page in "$manual" "$pager_manual"; do
    case "$page" in
      *.gz) gzip -dc "$prefix/$page" >"$work/page.1" ;;
      *) cp "$prefix/$page" "$work/page.1" ;;
    esac
    LC_ALL=C.UTF-8 groff -man -ww -z "$work/page.1" 2>"$work/warnings" ||
      fail "groff failed on the manual page $page"
    if [ -s "$work/warnings" ]; then
      cat "$work/warnings" >&2
      fail "the manual page $page renders with warnings"
    fi
  done
}

check_package() {
  cpack=$1
  for tool in dpkg-deb dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing: no Debian package is built"
  done
  "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
  }
  set -- "$work"/package/*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single package: $*"
  deb=$1

  # The package holds the install tree, file for file, under /usr.
  packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | awk '/^-/ { print $NF }' |
    sed 's|^\./usr/||' | sort)
  if [ "$packaged" != "$installed" ]; then
    echo "install tree:" >&2
    echo "$installed" >&2
    echo "package:" >&2
    echo "$packaged" >&2
    fail "the package's files differ from the install tree"
  fi

  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = dorsik ] || fail "package name: $(field Package)"
  [ "$(field Version)" = "$(version_of "$build/drk")" ] ||
    fail "package version $(field Version) is not the version drk reports"
  [ "$(field Section)" = text ] || fail "section: $(field Section)"
  [ -n "$(field Maintainer)" ] || fail "no maintainer"
  field Description | head -n 1 | grep -q 'viewer for text files' ||
    fail "description: $(field Description)"
  # Dependencies come from the libraries the binary links: the C and C++ runtimes at least.
  depends=$(field Depends)
  for library in libc6 libstdc++6; do
    echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
  done

  # The package links dorsik to drk as the install tree does.
  dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | grep -q '^l.* \./usr/bin/dorsik -> drk$' ||
    fail "the package does not link usr/bin/dorsik to drk"

  # The program in the package, stripped, still runs, under both names.
  dpkg-deb -x "$deb" "$work/root"
  [ -n "$(version_of "$work/root/usr/bin/drk")" ] || fail "the packaged drk does not run"
  [ -n "$(pager_version_of "$work/root/usr/bin/dorsik")" ] || fail "the packaged dorsik does not run"

  # The licence where Debian looks for it, in Debian's machine-readable form: its licence text,
  # each line indented and an empty one written " .", is the LICENSE beside it, line for line.
  copyright=$work/root/usr/share/doc/dorsik/copyright
  head -n 1 "$copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file does not begin with its format line"
  grep -qx 'Copyright: [0-9]* .*' "$copyright" || fail "the copyright file names no holder"
  sed -n '/^License: Expat$/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//' >"$work/licence"
  cmp -s "$work/licence" "$work/root/usr/share/doc/dorsik/LICENSE" ||
    fail "the copyright file's licence text is not the LICENSE"
}

case "$part" in
  tree) check_tree ;;
  package) check_package "$4" ;;
  *) fail "unknown part: $part" ;;
esac
echo "PASS: $part"
