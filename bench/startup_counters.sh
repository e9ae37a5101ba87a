#!/usr/bin/env bash
# Builds DRK and the start-up checker in build-bench/ (Release) and starts the viewer RUNS times
# (default 3000) in each MODE (default: all six), WORKERS at a time (default 6), on a file of
# numbered lines, checking the counters on row 23 after each start-up.
# Usage: bench/startup_counters.sh [RUNS] [WORKERS] [MODE...]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3000}
workers=${2:-6}
shift $(($# < 2 ? $# : 2))
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(quiet typeahead race resize harness split)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DDRK_BENCH=ON \
  >/dev/null
cmake --build build-bench -j 6 --target drk drk_startup_counters >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for i in $(seq 1 200); do printf 'line %d\r\n' "$i"; done >"$dir/notes.txt"
status=0
for mode in "${modes[@]}"; do
  build-bench/bench/drk_startup_counters build-bench/drk "$dir/notes.txt" "$runs" "$workers" \
    "$mode" /tmp || status=1
done
exit $status
