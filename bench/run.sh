#!/usr/bin/env bash
# Builds the benchmark in build-bench/ (Release), writes a 1 MiB and a 1 GiB text file there
# (once), reads them into the page cache and prints the timings and the peak resident sizes,
# then PgDn and the search on a UTF-8 text file against a PC file of the same size.
# Usage: bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DDRK_BENCH=ON \
  >/dev/null
cmake --build build-bench --target drk_bench >/dev/null
bench=build-bench/bench/drk_bench
small=build-bench/text-1MiB.txt
large=build-bench/text-1GiB.txt
[ -f "$small" ] || "$bench" make "$small" $((1 << 20))
[ -f "$large" ] || "$bench" make "$large" $((1 << 30))
cat "$small" "$large" >/dev/null
echo "== $large"
"$bench" time "$large"
echo "== peak resident size"
"$bench" rss "$small"
"$bench" rss "$large"
echo "== a UTF-8 text file against a PC file of the same size, 64 MiB each"
"$bench" utf8 build-bench $((64 << 20))
