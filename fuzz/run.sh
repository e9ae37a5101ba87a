#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ (warnings are errors, as in every build), then runs the target TARGET_fuzz (default
# browse, the viewer engine's; search is the search's) for SECONDS seconds (default 30).
# Usage: fuzz/run.sh [SECONDS [TARGET]]; FUZZ_SEED=N repeats a run exactly (0, the default, is
# random).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
target="${2:-browse}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DDRK_FUZZ=ON -DDRK_SANITIZE=ON -DDRK_WERROR=ON \
  >/dev/null
cmake --build build-fuzz --target "${target}_fuzz"
corpus=build-fuzz/corpus/$target
mkdir -p "$corpus"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "build-fuzz/fuzz/${target}_fuzz" "-seed=${FUZZ_SEED:-0}" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -print_final_stats=1 "$corpus"
