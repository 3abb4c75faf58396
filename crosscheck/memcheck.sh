#!/bin/sh
# Runs one of the programs under Valgrind's memcheck in a scratch directory,
# with the stand-in gnuplot first on PATH and standard input empty. Fails on
# any invalid read or write, use of uninitialised memory or leaked block, when
# the program does not end with status 0, when its first line of output is not
# FIRST_LINE, or when gnuplot was not started RUNS times.
#   memcheck.sh VALGRIND PROGRAM SOURCE_DIR FIRST_LINE RUNS [SAMPLE_DIR]
# SAMPLE_DIR (relative to SOURCE_DIR) is copied into the scratch directory
# first.
set -eu
valgrind=$1
program=$2
src=$3
first_line=$4
want_runs=$5
sample=${6:-}
name=$(basename "$program")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nms-memcheck.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
[ -n "$sample" ] && cp "$src/$sample"/* "$scratch/"
cd "$scratch"
status=0
PATH="$src/testing/fake_gnuplot:$PATH" FAKE_GNUPLOT_LOG="$scratch/gnuplot-log" \
  "$valgrind" --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes \
  "$program" </dev/null >out.txt 2>valgrind.txt || status=$?
cat valgrind.txt >&2
if [ "$status" -ne 0 ]; then
  echo "memcheck of $name failed: status $status" >&2
  exit 1
fi
[ "$(head -1 out.txt)" = "$first_line" ] || { echo "$name's output does not begin with '$first_line'" >&2; exit 1; }
runs=$(ls gnuplot-log 2>/dev/null | grep -c '^run-' || true)
[ "$runs" -eq "$want_runs" ] || { echo "gnuplot ran $runs times, not $want_runs" >&2; exit 1; }
echo "memcheck of $name: no errors, no leaks"
