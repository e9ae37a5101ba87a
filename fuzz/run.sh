#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ (warnings are errors, as in every build), then runs each target for SECONDS
# seconds (default 20), all side by side: every target of fuzz/*_fuzz.cpp, or those named.
# Each run has its own corpus, its own scratch directory and its own log.
#
# Usage: fuzz/run.sh [SECONDS] [TARGET...]     (TARGET is browse, terminal_decoder, ...)
# FUZZ_SEED=N repeats a run exactly: it starts from the checked-in seeds alone, in a corpus of
# its own. Without it (or with 0) the seed is random and the corpus found so far, kept in
# build-fuzz/corpus/TARGET, grows from run to run. A finding leaves its input in
# build-fuzz/findings/ and ends the script with a failure; the log of each run is in
# build-fuzz/logs/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
seconds="${1:-20}"
shift || true
seed="${FUZZ_SEED:-0}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name="$(basename "$source" .cpp)"
    targets+=("${name%_fuzz}")
  done
fi

# Every library is instrumented for coverage, not only the targets, so that the fuzzer is guided
# by the code it tests.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DDRK_FUZZ=ON -DDRK_SANITIZE=ON -DDRK_WERROR=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build build-fuzz --target "${targets[@]/%/_fuzz}"

# The longest input worth trying for each target.
max_len() {
  case "$1" in
    command_line) echo 127 ;;  # DOS passes at most 127 bytes of command tail
    pager_command_line) echo 512 ;;
    terminal_decoder) echo 2048 ;;
    *) echo 4096 ;;
  esac
}

# Paths given to the targets are absolute: a target may work in a directory of its own.
mkdir -p build-fuzz/logs build-fuzz/findings
# The temporary directories of the runs (scratch files, and the corpora of a seeded run) go,
# however the script ends.
temporary=()
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "${temporary[@]}"
}
trap cleanup EXIT

# Starts one target in the background; its pid is appended to `pids`.
start_run() {
  local target=$1 corpus scratch
  if [ "$seed" != 0 ]; then
    corpus="$(mktemp -d)"
    temporary+=("$corpus")
  else
    corpus="$root/build-fuzz/corpus/$target"
    mkdir -p "$corpus"
  fi
  scratch="$(mktemp -d)"  # the files a target makes, gone after the run
  temporary+=("$scratch")
  # An input that runs for a minute hangs; a shorter limit would take a loaded machine's
  # slowness (every target runs at once, beside the builds) for a hang.
  local options=("-seed=$seed" "-max_total_time=$seconds" "-max_len=$(max_len "$target")"
                 -timeout=60 -rss_limit_mb=2048 -print_final_stats=1
                 "-artifact_prefix=$root/build-fuzz/findings/$target-")
  [ -f "fuzz/$target.dict" ] && options+=("-dict=$root/fuzz/$target.dict")
  TMPDIR="$scratch" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    "build-fuzz/fuzz/${target}_fuzz" "${options[@]}" "$corpus" "$root/fuzz/seeds/$target" \
    >"build-fuzz/logs/$target.log" 2>&1 &
  pids+=($!)
}

echo "fuzzing ${targets[*]} for $seconds s each, side by side (seed $seed)"
for target in "${targets[@]}"; do start_run "$target"; done
status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="build-fuzz/logs/$target.log"
  if wait "${pids[$i]}"; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "  $target: ${runs:-?} inputs in $seconds s, no finding"
  else
    status=1
    echo "  $target: FINDING, see $log and build-fuzz/findings/"
    tail -n 40 "$log"
  fi
done
pids=()
exit "$status"
