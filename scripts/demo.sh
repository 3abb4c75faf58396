#!/usr/bin/env bash
# Installs what is missing, builds the suite, copies the bundled sample into a
# fresh scratch directory and runs varmik there.
#
#   scripts/demo.sh             the map opens in a gnuplot window; press Return
#                               in this terminal to close it. Without an X
#                               display the map is drawn into map.png instead.
#   scripts/demo.sh --png FILE  no window: runs the sample through to the end
#                               and draws the map into FILE (docs/map.png is
#                               made this way).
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

# Draws the map of the run in this folder into map.png: the same script with
# the window replaced by gnuplot's cairo PNG terminal and without the pause.
render_png() {
  sed -e "s/^set term X11\$/set term pngcairo size 700,980 linewidth 1.5\nset output 'map.png'/" \
      -e '/^pause -1$/d' map.cmd > map-png.cmd
  gnuplot map-png.cmd </dev/null
}

echo "== Running varmik in $scratch"
status=0
if [ -n "$png_out" ]; then
  DISPLAY='' "$top/build/temperature/varmik" </dev/null || status=$?
elif [ -n "${DISPLAY:-}" ]; then
  echo "== The map opens in a gnuplot window; press Return here to close it."
  "$top/build/temperature/varmik" || status=$?
else
  echo "== No X display: gnuplot cannot open its window and says so."
  echo "== Press Return to end the run; the map is then drawn into a PNG file."
  "$top/build/temperature/varmik" || status=$?
fi
echo "== varmik ended with status $status; its files are in $scratch"
[ $status -eq 0 ] || exit $status

if [ -n "$png_out" ]; then
  render_png
  mkdir -p "$(dirname "$png_out")"
  cp map.png "$png_out"
  echo "== The map is in $png_out"
elif [ -z "${DISPLAY:-}" ]; then
  render_png
  echo "== The map is in $scratch/map.png"
fi
