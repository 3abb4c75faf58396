#!/bin/bash
# varmik and dravin on whatever LAPACK and BLAS the system provides: each run
# ends with status 0 and its usual output under an address-space limit of the
# kind batch systems set (ulimit -v 300000), and while the program waits for
# Return after its first plot it has a single thread (no BLAS thread started).
#   blas_provider_test.sh MODE VARMIK DRAVIN SOURCE_DIR
# MODE "system": the machine's LAPACK and BLAS as they are.
# MODE "threaded": OpenBLAS's threaded build (libopenblas0-pthread) chosen with
# update-alternatives, installed with apt-get where missing; the previous
# choice is restored (and what was installed removed) on every way out. Needs
# root; otherwise the test says it skipped (status 77).
set -u
mode=$1
varmik=$2
dravin=$3
src=$4
limit_kib=300000
wait_s=60
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nms-blas.XXXXXX")
cleanup_steps=("rm -rf '$scratch'")
cleanup() {
  local i
  for ((i = ${#cleanup_steps[@]} - 1; i >= 0; i--)); do eval "${cleanup_steps[i]}"; done
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# run_program DIR PROGRAM LIMIT: runs PROGRAM in DIR with the stand-in gnuplot,
# standard input empty, the address space capped at LIMIT KiB when not empty;
# out.txt, err.txt and status in DIR.
run_program() {
  local dir=$1 program=$2 limit=$3 status=0
  (
    cd "$dir" || exit 1
    [ -n "$limit" ] && ulimit -v "$limit"
    PATH="$src/testing/fake_gnuplot:$PATH" FAKE_GNUPLOT_LOG="$dir/gnuplot-log" \
      exec timeout "$wait_s" "$program" </dev/null >out.txt 2>err.txt
  ) || status=$?
  echo "$status" >"$dir/status"
}

# count_threads DIR PROGRAM: runs PROGRAM in DIR with the stand-in gnuplot and
# standard input a pipe, and prints how many threads it has once gnuplot waits
# for Return; then gives it the Returns and checks that it ends with status 0.
count_threads() {
  local dir=$1 program=$2 pid threads i status=0
  mkfifo "$dir/stdin"
  exec 3<>"$dir/stdin"
  (
    cd "$dir" || exit 1
    PATH="$src/testing/fake_gnuplot:$PATH" FAKE_GNUPLOT_LOG="$dir/gnuplot-log" \
      exec "$program" <"$dir/stdin" >out.txt 2>err.txt
  ) &
  pid=$!
  for ((i = 0; i < wait_s * 10; i++)); do
    [ -f "$dir/gnuplot-log/run-1/cwd" ] && break
    sleep 0.1
  done
  if [ ! -f "$dir/gnuplot-log/run-1/cwd" ]; then
    kill "$pid"
    fail "$(basename "$program") never started gnuplot"
  fi
  threads=$(ls "/proc/$pid/task" | wc -l)
  for i in $(seq 20); do echo >&3; done
  exec 3>&-
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] ||
    fail "$(basename "$program") ended with status $status, its standard error:" \
         "$(cat "$dir/err.txt")"
  echo "$threads"
}

# expect_ended DIR WHAT: the run in DIR ended with status 0, or the test fails.
expect_ended() {
  local status
  status=$(cat "$1/status")
  [ "$status" -eq 0 ] ||
    fail "$2: status $status (124: killed after ${wait_s} s), its standard error:" \
         "$(cat "$1/err.txt")"
}

# check_programs LABEL: the checks, on the LAPACK and BLAS the system has now.
check_programs() {
  local label=$1 d f
  echo "== $label: the system's BLAS is $(readlink -f "/usr/lib/$arch/libblas.so.3")"

  d=$scratch/$label-varmik-free; mkdir -p "$d"; cp "$src"/examples/finland/* "$d"/
  run_program "$d" "$varmik" ""
  expect_ended "$d" "varmik without a limit"
  d=$scratch/$label-varmik-limit; mkdir -p "$d"; cp "$src"/examples/finland/* "$d"/
  run_program "$d" "$varmik" "$limit_kib"
  expect_ended "$d" "varmik under ulimit -v $limit_kib"
  for f in out.txt err.txt griddat.dat map.cmd datcrd rescrd; do
    cmp -s "$scratch/$label-varmik-free/$f" "$d/$f" ||
      fail "varmik under ulimit -v $limit_kib: $f differs"
  done
  echo "varmik under ulimit -v $limit_kib: status 0, the same output and files"

  d=$scratch/$label-dravin-limit; mkdir -p "$d"
  run_program "$d" "$dravin" "$limit_kib"
  expect_ended "$d" "dravin under ulimit -v $limit_kib"
  [ "$(head -1 "$d/out.txt")" = "Step 0" ] || fail "dravin's output does not begin with 'Step 0'"
  [ "$(ls "$d/gnuplot-log" | grep -c '^run-')" -eq 10 ] ||
    fail "dravin did not start gnuplot ten times"
  echo "dravin under ulimit -v $limit_kib: status 0, the usual output"

  local prog threads
  for prog in "$varmik" "$dravin"; do
    d=$scratch/$label-$(basename "$prog")-threads; mkdir -p "$d"
    [ "$prog" = "$varmik" ] && cp "$src"/examples/finland/* "$d"/
    threads=$(count_threads "$d" "$prog") || exit 1
    [ "$threads" -eq 1 ] ||
      fail "$(basename "$prog") has $threads threads while gnuplot waits for Return"
    echo "$(basename "$prog") while gnuplot waits for Return: 1 thread"
  done
}

case $mode in
  system)
    check_programs system
    ;;
  threaded)
    if [ "$(id -u)" -ne 0 ]; then
      echo "skipped: choosing the threaded OpenBLAS with update-alternatives needs root"
      exit 77
    fi
    threaded=/usr/lib/$arch/openblas-pthread
    # One run at a time on the machine, whichever build tree runs it.
    exec 9>/run/lock/numsuite-blas-alternatives.lock
    # Every wait below is bounded, so the test ends (and restores) well within
    # its ctest timeout, which would kill it without a chance to restore.
    flock -w 120 9 || fail "another run holds /run/lock/numsuite-blas-alternatives.lock"
    package=libopenblas0-pthread
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      echo "installing $package for the test"
      export DEBIAN_FRONTEND=noninteractive
      cleanup_steps+=("timeout 300 apt-get remove -y -qq $package </dev/null >/dev/null")
      apt_install() {
        timeout 300 apt-get install -y -qq --no-install-recommends "$package" </dev/null >/dev/null
      }
      apt_install || { timeout 120 apt-get update -qq && apt_install; } ||
        fail "$package could not be installed"
    fi
    # The previous choices, restored last (after the removal above, if any).
    restore=()
    for lib in libblas.so.3 liblapack.so.3; do
      name=$lib-$arch
      status=$(update-alternatives --query "$name" | sed -n 's/^Status: //p')
      value=$(update-alternatives --query "$name" | sed -n 's/^Value: //p')
      if [ "$status" = manual ]; then
        restore+=("update-alternatives --quiet --set $name $value")
      else
        restore+=("update-alternatives --quiet --auto $name")
      fi
    done
    cleanup_steps=("${cleanup_steps[0]}" "${restore[@]}" "${cleanup_steps[@]:1}")
    for lib in libblas.so.3 liblapack.so.3; do
      update-alternatives --quiet --set "$lib-$arch" "$threaded/$lib" ||
        fail "cannot choose $threaded/$lib"
    done
    check_programs threaded
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
