#!/usr/bin/env bash
# DRK against its peers, side by side in one run, as one table with a ratio for each figure:
# End against `wc -l` and less, the search against `grep -F -i` and less (once a search
# benchmark exists), PgDn time and bytes, private and resident memory, idle wake-ups and
# processor use, and start-up, each against less. Builds the release binary in build-bench/,
# writes a 1 MiB and a 1 GiB text file there (once) and reads them into the page cache first.
# Needs only what the test command installs. Run it by hand on a quiet machine:
#   bench/compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DDRK_BENCH=ON \
  -DDRK_STATIC_RUNTIME=ON >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null

# Both files end with a line of their own, the search's last match.
marker="Dorsik end marker"
for size in 1MiB:$((1 << 20)) 1GiB:$((1 << 30)); do
  file=build-bench/compare-${size%%:*}.txt
  if [ ! -f "$file" ]; then
    build-bench/bench/drk_bench make "$file.part" "${size##*:}"
    printf '%s\r\n' "$marker" >>"$file.part"
    mv "$file.part" "$file"
  fi
  cat "$file" >/dev/null
done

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
  $search_bench
