#!/usr/bin/env bash
# Builds and runs every test: the formatting check, a warnings-as-errors build (the benchmarks
# too, built but not run, so that they cannot rot), the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, a build without the test tools, a short fuzzing run and a smoke run
# in tmux. Every test tool is required here: none is left out. Both test runs include the soak of
# random input (tests/hostile), SOAK_SECONDS long (15 by default).
#
# The steps that need nothing of each other run side by side, each with its output in a log of
# its own; the logs are shown whole, one step after the other, in the order below.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
logs=$(mktemp -d)

# A step that is still running when the script ends (a failure elsewhere, Ctrl+C) is waited for,
# so that nothing outlives the script writing into its build directories.
cleanup() {
  wait || true
  rm -rf "$logs"
}
trap cleanup EXIT

# Starts step NAME, the shell function step_NAME, in the background; its log ends with the time
# it took. A background command of a script ignores Ctrl+C; a step takes it back, so that Ctrl+C
# stops every step at once.
begin() {
  (
    trap - INT QUIT
    SECONDS=0
    "step_$1"
    echo "($SECONDS s)"
  ) >"$logs/$1.log" 2>&1 &
  eval "pid_$1=\$!"
}

# Waits for step NAME and shows its output under HEADING; a failed step ends the script.
finish() {
  local pid="pid_$1"
  echo "== $2"
  if wait "${!pid}"; then
    cat "$logs/$1.log"
  else
    cat "$logs/$1.log"
    echo "== FAILED: $2"
    exit 1
  fi
}

step_format() {
  scripts/check-format.sh
}

step_build() {
  cmake -S . -B build -G Ninja -DDRK_WERROR=ON -DDRK_REQUIRE_TEST_TOOLS=ON -DDRK_BENCH=ON >/dev/null
  cmake --build build -j "$jobs"
  ctest --test-dir build -j "$jobs" --output-on-failure --no-tests=error
}

step_sanitized() {
  cmake -S . -B build-asan -G Ninja -DDRK_WERROR=ON -DDRK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DDRK_REQUIRE_TEST_TOOLS=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error
}

step_without_tools() {
  tests/install/build_without_test_tools.sh "$jobs"
}

# A fixed seed from the checked-in seeds: the run explores the same inputs every time, so it
# cannot fail by chance. Twenty seconds a target.
step_fuzz() {
  FUZZ_SEED=1 fuzz/run.sh 20
}

begin format
begin build
begin sanitized
begin without_tools
begin fuzz
finish format "formatting (clang-format 14)"
finish build "build and test (warnings are errors), and build the benchmarks"
finish sanitized "build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
finish without_tools "build without GoogleTest and libvterm"
finish fuzz "fuzzing the viewer engine, the terminal input decoder, both command lines, the line editor, the search and the sequence reader"
echo "== smoke run of the viewer in tmux"
tests/machine/host/tmux_smoke.sh 'expect:Welcome to Dorsik' 'keys:PageDown' 'expect:L: 00018' \
  'keys:End' 'expect:L: *END*' 'expect:last line of the sample file' 'keys:Home' \
  'expect:L: 00001' 'keys:Escape' 'expect:Do You Want To Exit Dorsik?' 'keys:y' -- \
  build/drk '/samples\sample.txt'
echo "== smoke run of dorsik in tmux"
tests/machine/host/tmux_smoke.sh 'expect:Welcome to Dorsik' 'keys:Space' 'expect:L: 00018' \
  'keys:G' 'expect:L: *END*' 'keys:g' 'expect:L: 00001' 'keys:q' -- build/dorsik samples/sample.txt
echo "== all tests passed"
