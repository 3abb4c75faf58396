#!/bin/sh
# Runs varmik under Valgrind's memcheck on the bundled sample (examples/finland)
# in a scratch directory, with the stand-in gnuplot first on PATH. Fails on
# any invalid read or write, use of uninitialised memory, or leaked block, and
# when varmik does not end with status 0.
#   memcheck_varmik.sh VALGRIND VARMIK SOURCE_DIR
set -eu
valgrind=$1
varmik=$2
src=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nms-memcheck.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$src"/examples/finland/* "$scratch/"
cd "$scratch"
status=0
PATH="$src/testing/fake_gnuplot:$PATH" FAKE_GNUPLOT_LOG="$scratch/gnuplot-log" \
  "$valgrind" --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes \
  "$varmik" </dev/null >out.txt 2>valgrind.txt || status=$?
cat valgrind.txt >&2
if [ "$status" -ne 0 ]; then
  echo "memcheck of varmik failed: status $status" >&2
  exit 1
fi
head -1 out.txt | grep -q '^coef= $' || { echo "varmik printed no coefficients" >&2; exit 1; }
echo "memcheck of varmik: no errors, no leaks"
