#!/usr/bin/env bash
# Installs what is missing, builds the suite, copies the bundled sample into a
# fresh scratch directory and runs varmik there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
nms_ensure_deps

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target varmik
top=$(pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/varmik-demo.XXXXXX")
cp examples/finland/* "$scratch/"
cd "$scratch"
echo "== Running varmik in $scratch"
status=0
"$top/build/temperature/varmik" || status=$?
echo "== varmik ended with status $status; its files are in $scratch"
exit $status
