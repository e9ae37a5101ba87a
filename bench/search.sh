#!/usr/bin/env bash
# Builds the search benchmark and the program in build-bench/ (Release), writes a 1 GiB text file
# there (once) whose only matches are its first and its last line, reads it into the page cache and
# search's figures against grep (see bench/search_bench.cpp for the lines it prints).
# Usage: bench/search.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DDRK_BENCH=ON \
  >/dev/null
cmake --build build-bench --target search_bench drk >/dev/null
bench=build-bench/bench/search_bench
file=build-bench/search-1GiB.txt
# A file written before the first line held the start marker is written again.
head -c 19 "$file" 2>/dev/null | grep -q "Dorsik start marker" || "$bench" make "$file" $((1 << 30))
cat "$file" >/dev/null
"$bench" time "$PWD/$file" "$PWD/build-bench/drk"
