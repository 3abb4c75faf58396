#!/usr/bin/env bash
# Builds the consumer against an installed suite, through find_package and
# through pkg-config, runs both and compiles every installed header alone.
#
#   check.sh BUILD          installs the build folder BUILD into a scratch
#                           prefix (cmake --install --prefix) and checks that
#   check.sh --deb DEB...   installs the Debian packages DEB... with apt-get
#                           (root only: otherwise says so and skips), checks
#                           them as installed in /usr, and removes them again
#
# Prints the consumer's output once and exits non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/nms-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT

# check_installed INCLUDEDIR [CMAKE_PREFIX_PATH]: builds and runs the consumer
# both ways (pkg-config finds numsuite.pc on PKG_CONFIG_PATH or in its default
# folders) and compiles each installed header on its own.
check_installed() {
  local incdir=$1 prefix_path=${2:-}
  # A program that prints the standard it was compiled for, built against
  # the suite both ways: the consumer's own standard must stay.
  mkdir -p "$work/standard"
  printf '%s\n' '#include <cstdio>' '#include "solvers/solve.h"' \
    'int main() { std::printf("%ld\n", static_cast<long>(__cplusplus)); }' \
    > "$work/standard/standard.cc"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(standard LANGUAGES CXX)' \
    'find_package(numsuite REQUIRED)' 'add_executable(standard standard.cc)' \
    'target_link_libraries(standard PRIVATE numsuite::solve)' \
    > "$work/standard/CMakeLists.txt"
  local std out out_cmake out_pc expected
  # cmake_build STD: the consumer and the standard program through CMake
  # with CMAKE_CXX_STANDARD=STD; prints the consumer's output.
  cmake_build() {
    local b=$work/cmake-$1
    cmake -S "$here" -B "$b/consumer" -DCMAKE_CXX_STANDARD="$1" \
      ${prefix_path:+-DCMAKE_PREFIX_PATH="$prefix_path"} >/dev/null
    cmake --build "$b/consumer" >/dev/null
    cmake -S "$work/standard" -B "$b/standard" -DCMAKE_CXX_STANDARD="$1" \
      ${prefix_path:+-DCMAKE_PREFIX_PATH="$prefix_path"} >/dev/null
    cmake --build "$b/standard" >/dev/null
    "$b/consumer/consumer"
  }
  # standard_is STD PROGRAM: PROGRAM was compiled for C++STD.
  standard_is() {
    case $1 in 17) expected=201703 ;; 20) expected=202002 ;; esac
    out=$("$2")
    [ "$out" = "$expected" ] || { echo "$2: compiled for $out, not C++$1" >&2; exit 1; }
  }

  # As the README has it: no flags but pkg-config's (the compiler's default
  # standard is C++17 or later).
  c++ "$here/consumer.cc" -o "$work/consumer-pc" $(pkg-config --cflags --libs numsuite)
  out_pc=$("$work/consumer-pc")
  echo "$out_pc"

  # Asking for C++14, as with a compiler whose default it is: the targets
  # raise it to C++17, the minimum they declare.
  out_cmake=$(cmake_build 14)
  [ "$out_cmake" = "$out_pc" ] || { echo "CMake build (C++14) differs: $out_cmake" >&2; exit 1; }
  standard_is 17 "$work/cmake-14/standard/standard"

  # C++17 and C++20 as the consumer asks, through CMake and through pkg-config.
  for std in 17 20; do
    out_cmake=$(cmake_build "$std")
    [ "$out_cmake" = "$out_pc" ] ||
      { echo "CMake build (C++$std) differs: $out_cmake" >&2; exit 1; }
    standard_is "$std" "$work/cmake-$std/standard/standard"
    c++ -std=c++$std "$here/consumer.cc" -o "$work/consumer-pc$std" \
      $(pkg-config --cflags --libs numsuite)
    out=$("$work/consumer-pc$std")
    [ "$out" = "$out_pc" ] || { echo "pkg-config build (C++$std) differs: $out" >&2; exit 1; }
    c++ -std=c++$std "$work/standard/standard.cc" -o "$work/standard-pc$std" \
      $(pkg-config --cflags --libs numsuite)
    standard_is "$std" "$work/standard-pc$std"
  done

  # Every installed header compiles alone, and every project header an
  # installed one names (in an include or in its text) is installed too.
  local h rel name
  while IFS= read -r h; do
    rel=${h#"$incdir"/}
    printf '#include "%s"\n' "$rel" > "$work/one_header.cc"
    c++ -fsyntax-only -Wall -Wextra -Werror $(pkg-config --cflags numsuite) "$work/one_header.cc" \
      || { echo "installed header $rel does not compile on its own" >&2; exit 1; }
    for name in $(grep -oE '\b[a-z_]+/[A-Za-z0-9_]+\.h\b' "$h" | sort -u); do
      if [ -d "$top/${name%%/*}" ] && [ ! -f "$incdir/$name" ]; then
        echo "installed header $rel names $name, which is not installed" >&2
        exit 1
      fi
    done
  done < <(find "$incdir" -name '*.h' | sort)
}

# check_region PREFIX: the installed varmik-region remakes the installed
# Finnish sample from its stations, with no npm packages but its own (no
# NODE_PATH, no npm cache). Skipped where it was installed without them.
check_region() {
  local prefix=$1 sample=$1/share/doc/numsuite/examples/finland f
  test -x "$prefix/bin/varmik-region"
  if [ ! -d "$prefix/share/numsuite/region/node_modules/d3-geo" ]; then
    echo "== varmik-region was installed without its npm packages: not run"
    return 0
  fi
  mkdir "$work/region"
  (cd "$work/region" && env -u NODE_PATH HOME="$work/region" NMS_NPM_CACHE="$work/region/none" \
     "$prefix/bin/varmik-region" --second Åland Finland "$sample/stations.csv" out \
     </dev/null >region.out 2>&1) || { cat "$work/region/region.out" >&2; exit 1; }
  for f in initdata.dat resdata.dat bordfin.dat bordala.dat; do
    cmp "$work/region/out/$f" "$sample/$f"
  done
}

if [ "${1:-}" != "--deb" ]; then
  build=$(cd "$1" && pwd)
  prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
  test -x "$prefix/bin/varmik"
  test -x "$prefix/bin/dravin"
  test -f "$prefix/share/man/man1/varmik.1"
  test -f "$prefix/share/man/man1/dravin.1"
  test -f "$prefix/share/doc/numsuite/examples/finland/initdata.dat"
  test -f "$prefix/share/man/man1/varmik-region.1"
  check_region "$prefix"
  # The README's table of targets lists exactly those the package exports.
  exported=$(grep -ohE '^add_library\(numsuite::[a-z0-9_]+ ' "$prefix"/lib*/cmake/numsuite/*.cmake |
    sed 's/^add_library(//; s/ $//' | sort)
  listed=$(grep -oE '^\| `numsuite::[a-z0-9_]+`' "$top/README.md" | sed 's/^| `//; s/`$//' | sort)
  [ "$exported" = "$listed" ] ||
    { printf 'README targets:\n%s\nexported:\n%s\n' "$listed" "$exported" >&2; exit 1; }
  pc=$(find "$prefix" -name numsuite.pc)
  export PKG_CONFIG_PATH=$(dirname "$pc")
  check_installed "$prefix/include/numsuite" "$prefix"
  exit 0
fi

shift
[ $# -gt 0 ] || { echo "usage: $0 --deb DEB..." >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
  echo "== Not root: the Debian packages are not installed and checked"
  exit 0
fi
debs=()
for d in "$@"; do debs+=("$(realpath -- "$d")"); done
# One check at a time on this machine, and none while the packages are
# installed by anything else: they are removed again at the end.
exec 9>/var/lock/numsuite-deb-check.lock
flock 9
for p in numsuite numsuite-dev; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    echo "== $p is already installed here: the Debian packages are not checked"
    exit 0
  fi
done
export DEBIAN_FRONTEND=noninteractive
# apt-get quietly, its output shown only when it fails.
apt_get() {
  local out
  out=$(apt-get -y -q -o DPkg::Lock::Timeout=600 "$@" </dev/null 2>&1) || { echo "$out" >&2; return 1; }
}
remove_debs() { apt_get purge numsuite numsuite-dev || true; rm -rf "$work"; }
trap remove_debs EXIT
apt_get install "${debs[@]}"

test -x /usr/bin/varmik
test -x /usr/bin/dravin
test -f /usr/share/man/man1/varmik.1.gz
test -f /usr/share/doc/numsuite/copyright
test -f /usr/share/doc/numsuite-dev/copyright
# The installed varmik on the installed sample, without a display.
mkdir "$work/run"
cp /usr/share/doc/numsuite/examples/finland/* "$work/run/"
(cd "$work/run" && DISPLAY='' varmik </dev/null >varmik.out 2>&1) \
  || { cat "$work/run/varmik.out" >&2; exit 1; }
grep -q 'coef= ' "$work/run/varmik.out" || { cat "$work/run/varmik.out" >&2; exit 1; }
test -f /usr/share/man/man1/varmik-region.1.gz
check_region /usr

unset PKG_CONFIG_PATH
check_installed /usr/include/numsuite
