#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz) and runs one of them.
#
#   scripts/fuzz.sh TARGET SECONDS   run TARGET for SECONDS seconds
#   scripts/fuzz.sh --list           the targets (one per folder of fuzz/corpus/)
#
# The run starts from the seed corpus fuzz/corpus/TARGET/ (left unchanged) and
# keeps what it finds in build-fuzz/corpus/TARGET/; an input that fails is
# written to build-fuzz/artifacts/TARGET/ and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--list" ]; then
  for d in fuzz/corpus/*/; do basename "$d"; done
  exit 0
fi
if [ $# -ne 2 ] || [ ! -d "fuzz/corpus/$1" ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS   (targets: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi
target=$1
seconds=$2

source scripts/deps.sh
nms_ensure_deps

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNMS_FUZZ=ON -DNMS_TESTS=OFF -DNMS_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "$target" >/dev/null

work=build-fuzz/corpus/$target
artifacts=build-fuzz/artifacts/$target
mkdir -p "$work" "$artifacts"
log=build-fuzz/$target.log
echo "== Fuzzing $target for $seconds s (log: $log)"
status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log" >&2
  echo "== $target FAILED (status $status); the input is in $artifacts/" >&2
  exit 1
fi
grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$log" || true
echo "== $target: no failure"
