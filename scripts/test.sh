#!/usr/bin/env bash
# Builds and runs every test: a warnings-as-errors build, the same tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, a short fuzzing run and a smoke run in tmux.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)

echo "== build and test (warnings are errors)"
cmake -S . -B build -G Ninja -DDRK_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DDRK_WERROR=ON -DDRK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure

if [ -x fuzz/run.sh ]; then
  echo "== fuzzing"
  fuzz/run.sh 30
fi
if [ -x tests/machine/host/tmux_smoke.sh ]; then
  echo "== smoke run in tmux"
  tests/machine/host/tmux_smoke.sh build/drk
fi
echo "== all tests passed"
