#!/usr/bin/env bash
# Builds the suite, runs every benchmark and writes docs/performance.md with
# the machine, the figures and a picture of the scaling
# (docs/performance-scaling.png, gnuplot's pngcairo terminal).
#
#   bench/run.sh [--quick]   (--quick: shorter runs, for a look)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# NumPy for the reference script varmik and the kernels are compared against
# (Debian's python3), threadpoolctl to set its thread count.
nms_ensure_deps python3-numpy python3-threadpoolctl

min_time=1
side=()
[ "${1:-}" = "--quick" ] && min_time=0.2 && side=(--rounds 1 --budget 0.05 --sizes 100,500)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8  # a shared machine: 8 jobs at most
cmake --build build -j"$jobs" >/dev/null

out=build/bench-results
mkdir -p "$out" docs
for b in svdsolve_bench varmik_bench bench_kernels bench_dravin; do
  echo "== $b"
  "build/bench/$b" --benchmark_min_time="$min_time" --benchmark_out_format=json \
    --benchmark_out="$out/$b.json"
done

echo "== the kernels beside NumPy"
/usr/bin/python3 bench/side_by_side.py "$out/side_by_side.json" "${side[@]}" -- build/bench/bench_side

python3 bench/report.py "$out" docs/performance.md "$out/scaling.dat"
gnuplot <<GNUPLOT
set terminal pngcairo size 900,560 font "Sans,10"
set output "docs/performance-scaling.png"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set xlabel "rows of A (SVDsolve) / data cities (varmik)"
set ylabel "seconds"
set key top left
set grid
plot "$out/scaling.dat" index 0 using 1:2 with linespoints pt 7 title "SVDsolve, m x 6", \
     "$out/scaling.dat" index 1 using 1:2 with linespoints pt 5 title "varmik, whole run (files created anew)", \
     "$out/scaling.dat" index 0 using 1:(\$1*1e-7) with lines dt 2 lc rgb "gray" title "linear (10^{-7} s per row)", \
     0.225 with lines dt 3 lc rgb "red" title "varmik target at 10^6 cities (0.225 s)"
GNUPLOT
echo "== wrote docs/performance.md and docs/performance-scaling.png"
