#!/bin/sh
# A plain configure and build on a machine without GoogleTest and libvterm: drk builds, the
# configure says that the tests are off, and only the install checks are left as tests. With
# DRK_REQUIRE_TEST_TOOLS (as the test command sets it) the same configure fails instead.
#
#   build_without_test_tools.sh [JOBS]
set -eu
cd "$(dirname "$0")/../.."
jobs=${1:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# CMake's own switch for a package that is not there; pkg-config is how libvterm is found.
hidden="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON"
generator=
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"

# shellcheck disable=SC2086  # the option lists are split on purpose
cmake -S . -B "$work/build" $generator $hidden >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  fail "configure without GoogleTest failed"
}
grep -q "GoogleTest was not found, so the tests are off" "$work/configure.log" ||
  fail "the configure does not say that the tests are off"
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || {
  cat "$work/build.log" >&2
  fail "build without GoogleTest failed"
}
"$work/build/drk" '/V' | grep -q "Version" || fail "the drk built does not run"
tests=$(ctest --test-dir "$work/build" -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort | tr '\n' ' ')
[ "$tests" = "Install.DebianPackage Install.Tree " ] || fail "tests left: $tests"

# shellcheck disable=SC2086
if cmake -S . -B "$work/required" $generator $hidden -DDRK_REQUIRE_TEST_TOOLS=ON \
  >"$work/required.log" 2>&1; then
  fail "the configure that requires the test tools succeeded without them"
fi
echo "PASS: drk builds without GoogleTest and libvterm, with the tests off"
