#!/usr/bin/env bash
# Builds varmik and dravin of an older commit (default: the one before the
# better map) into build/bench-baseline and runs bench/picture_bench.cc
# against them: the ratios of the median --picture times, ours over the
# baseline's.
#
#   bench/picture_baseline.sh [COMMIT]
set -euo pipefail
cd "$(dirname "$0")/.."
commit=${1:-44a4fbc}
src=build/bench-baseline/src
rm -rf "$src"
mkdir -p "$src"
git archive "$commit" | tar -x -C "$src"
cmake -S "$src" -B build/bench-baseline/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNMS_TESTS=OFF >/dev/null
cmake --build build/bench-baseline/build -j4 --target varmik dravin >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j4 --target picture_bench varmik dravin >/dev/null
NMS_BASELINE_VARMIK="$PWD/build/bench-baseline/build/temperature/varmik" \
  NMS_BASELINE_DRAVIN="$PWD/build/bench-baseline/build/descent/dravin" build/bench/picture_bench
