#!/usr/bin/env bash
# Installs the suite from the build folder $1 into a scratch prefix, builds the
# consumer against it through find_package and through pkg-config, and runs
# both. Prints the consumer's output once and exits non-zero on any failure.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/nms-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/varmik"
test -x "$work/prefix/bin/dravin"
test -f "$work/prefix/share/man/man1/varmik.1"
test -f "$work/prefix/share/man/man1/dravin.1"
test -f "$work/prefix/share/doc/numsuite/examples/finland/initdata.dat"

cmake -S "$here" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
out_cmake=$("$work/cmake-build/consumer")

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# The prefix in the .pc file is the configured one; point it at the scratch copy.
pc="$(pkg-config --variable=prefix numsuite)"
c++ -std=c++17 "$here/consumer.cc" -o "$work/consumer-pc" \
  $(pkg-config --define-variable=prefix="$work/prefix" --cflags --libs numsuite)
out_pc=$("$work/consumer-pc")

echo "$out_cmake"
[ "$out_cmake" = "$out_pc" ] || { echo "pkg-config build differs: $out_pc" >&2; exit 1; }
[ -n "$pc" ]
