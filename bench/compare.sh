#!/usr/bin/env bash
# DRK against its peers, side by side in one run, as one table with a ratio for each figure:
# End against `wc -l`, `cat` (the read limit) and less on 1 GiB and 4 GiB; the search to the last
# line against `rg -i -F -m1`, `ugrep -i -F -m1` and `cat` on 1 MiB, 1 GiB and 4 GiB, and against
# `grep -F -i` and less on 1 GiB; a search that wraps back to a match in the middle of 1 GiB
# against rg; the keys that scroll sideways on one line of 1 GiB against the same keys on the
# 1 GiB text file; PgDn time and bytes, private and resident memory, idle wake-ups and processor
# use, and start-up, each against less. Builds the release binary in build-bench/, writes the
# files there (once, about 7 GiB) and reads them into the page cache first. Installs the peers
# (scripts/install-deps.sh bench). Run it by hand on a quiet machine:
#   bench/compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
jobs=$(nproc)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DDRK_BENCH=ON \
  -DDRK_STATIC_RUNTIME=ON >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null

# The text files end with a line of their own, the search's last match.
marker="Dorsik end marker"
for size in 1MiB:$((1 << 20)) 1GiB:$((1 << 30)) 4GiB:$((4 << 30)); do
  file=build-bench/compare-${size%%:*}.txt
  if [ ! -f "$file" ]; then
    build-bench/bench/drk_bench make "$file.part" "${size##*:}"
    printf '%s\r\n' "$marker" >>"$file.part"
    mv "$file.part" "$file"
  fi
done
# The marker in the middle of 1 GiB, for the search that wraps back to it.
middle=build-bench/compare-middle.txt
if [ ! -f "$middle" ]; then
  build-bench/bench/drk_bench make "$middle.half" $((1 << 29))
  { cat "$middle.half"; printf '%s\r\n' "$marker"; cat "$middle.half"; } >"$middle.part"
  rm "$middle.half"
  mv "$middle.part" "$middle"
fi
# One line of 1 GiB, without an LF.
line=build-bench/compare-line.txt
if [ ! -f "$line" ]; then
  head -c $((1 << 30)) < <(yes abcdefghijklmnopqrstuvwxyz0123456789 | tr -d '\n') >"$line.part"
  mv "$line.part" "$line"
fi
for file in build-bench/compare-*.txt; do cat "$file" >/dev/null; done

# Paging runs over numbered lines, as logs have them.
pages=build-bench/compare-pages.txt
[ -f "$pages" ] || seq 20000 |
  awk '{ printf "%6d  The quick brown fox jumps over the lazy dog, again and again.\n", $1 }' \
    >"$pages"

# The search row is filled by the search's own benchmark where it has been built:
#   search_bench DRK FILE PATTERN   prints the seconds from Enter to the last match shown
search_bench=build-bench/bench/search_bench
[ -x "$search_bench" ] || search_bench=""

small=$PWD/build-bench/compare-1MiB.txt
large=$PWD/build-bench/compare-1GiB.txt
echo "DRK against its peers: $(nproc) cores, $(date +%Y-%m-%d), $(wc -l <"$large") lines in 1 GiB"
echo
build-bench/bench/drk_compare "$PWD/build-bench/drk" "$small" "$large" "$PWD/$pages" \
  $search_bench ${search_bench:+"$PWD/build-bench/compare-4GiB.txt" "$PWD/$middle" "$PWD/$line"}
