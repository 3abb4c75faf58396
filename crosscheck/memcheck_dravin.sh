#!/bin/sh
# Runs dravin under Valgrind's memcheck in a scratch directory, with the
# stand-in gnuplot first on PATH and standard input empty. Fails on any
# invalid read or write, use of uninitialised memory, or leaked block, when
# dravin does not end with status 0, and when gnuplot was not started the ten
# times of a run (nine online plots and the final one).
#   memcheck_dravin.sh VALGRIND DRAVIN SOURCE_DIR
set -eu
valgrind=$1
dravin=$2
src=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nms-memcheck.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
status=0
PATH="$src/testing/fake_gnuplot:$PATH" FAKE_GNUPLOT_LOG="$scratch/gnuplot-log" \
  "$valgrind" --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes \
  "$dravin" </dev/null >out.txt 2>valgrind.txt || status=$?
cat valgrind.txt >&2
if [ "$status" -ne 0 ]; then
  echo "memcheck of dravin failed: status $status" >&2
  exit 1
fi
head -1 out.txt | grep -q '^Step 0$' || { echo "dravin printed no steps" >&2; exit 1; }
runs=$(ls gnuplot-log | grep -c '^run-' || true)
[ "$runs" -eq 10 ] || { echo "gnuplot ran $runs times, not 10" >&2; exit 1; }
echo "memcheck of dravin: no errors, no leaks"
