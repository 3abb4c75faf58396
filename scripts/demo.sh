#!/usr/bin/env bash
# Installs what is missing, builds the suite, copies the bundled sample into a
# fresh scratch directory and runs varmik there.
#
#   scripts/demo.sh             the map opens in a gnuplot window; press Return
#                               in this terminal to close it. Without an X
#                               display varmik draws the map into map.png
#                               (varmik --picture) and nothing waits.
#   scripts/demo.sh --png FILE  no window: varmik --picture FILE draws the map
#                               into FILE (README shows the options that
#                               docs/map.png is made with).
set -euo pipefail
cd "$(dirname "$0")/.."

png_out=
if [ "${1:-}" = "--png" ]; then
  [ -n "${2:-}" ] || { echo "usage: $0 [--png FILE]" >&2; exit 2; }
  png_out=$(realpath -m -- "$2")
fi

source scripts/deps.sh
nms_ensure_packages "${NMS_DEMO_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target varmik
top=$(pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/varmik-demo.XXXXXX")
cp examples/finland/* "$scratch/"
cd "$scratch"

varmik="$top/build/temperature/varmik"
echo "== Running varmik in $scratch"
status=0
if [ -n "$png_out" ]; then
  mkdir -p "$(dirname "$png_out")"
  "$varmik" --picture "$png_out" </dev/null || status=$?
elif [ -n "${DISPLAY:-}" ]; then
  echo "== The map opens in a gnuplot window; press Return here to close it."
  "$varmik" || status=$?
else
  echo "== No X display: the map is drawn into a PNG file instead of a window."
  "$varmik" --picture map.png </dev/null || status=$?
fi
echo "== varmik ended with status $status; its files are in $scratch"
[ $status -eq 0 ] || exit $status

if [ -n "$png_out" ]; then
  echo "== The map is in $png_out"
elif [ -z "${DISPLAY:-}" ]; then
  echo "== The map is in $scratch/map.png"
fi
