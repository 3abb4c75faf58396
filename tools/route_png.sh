#!/usr/bin/env bash
# Runs dravin once without windows and draws its final route plot into a PNG.
# Usage: tools/route_png.sh OUT.png [BUILD_DIR]
set -euo pipefail
out=$(realpath -m "$1")
build=$(realpath "${2:-build}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dravin-route.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# gnuplot's text terminal keeps the ten plots off the screen; no input means
# every "pause -1" returns at once.
GNUTERM=dumb "$build/descent/dravin" </dev/null >dravin.out 2>&1
{
  echo "set term pngcairo size 800,600"
  echo "set output '$out'"
  echo "set title 'dravin: steepest-descent route on the Rosenbrock function'"
  grep -v '^pause' plot.cmd
} > route.cmd
gnuplot route.cmd
sed -n '/xroute/,$p' dravin.out
