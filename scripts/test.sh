#!/usr/bin/env bash
# Builds and runs every test: the formatting check, a warnings-as-errors build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, a build without the test tools, a short
# fuzzing run and a smoke run in tmux. Every test tool is required here: none is left out. Both
# test runs include the soak of random input (tests/hostile), SOAK_SECONDS long (15 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)

echo "== formatting (clang-format 14)"
scripts/check-format.sh

echo "== build and test (warnings are errors)"
cmake -S . -B build -G Ninja -DDRK_WERROR=ON -DDRK_REQUIRE_TEST_TOOLS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --no-tests=error

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DDRK_WERROR=ON -DDRK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DDRK_REQUIRE_TEST_TOOLS=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error

echo "== build without GoogleTest and libvterm"
tests/install/build_without_test_tools.sh "$jobs"

echo "== fuzzing the viewer engine, the terminal input decoder, the command line and the search"
# A fixed seed from the checked-in seeds: the run explores the same inputs every time, so it
# cannot fail by chance. Twenty seconds a target.
FUZZ_SEED=1 fuzz/run.sh 20
echo "== smoke run of the viewer in tmux"
tests/machine/host/tmux_smoke.sh 'expect:Welcome to Dorsik' 'keys:PageDown' 'expect:L: 00018' \
  'keys:End' 'expect:L: *END*' 'expect:last line of the sample file' 'keys:Home' \
  'expect:L: 00001' 'keys:Escape' 'expect:Do You Want To Exit Dorsik?' 'keys:y' -- \
  build/drk '/samples\sample.txt'
echo "== all tests passed"
