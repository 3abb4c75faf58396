#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs every test: first under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Debian packages,
# then the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
nms_ensure_deps
nms_ensure_npm_packages

jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON

echo "== Sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNMS_SANITIZE=ON -DNMS_WERROR=$werror >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE no_sanitizer

# The Debian packages as the README makes them: a tree for /usr with neither
# tests nor benchmarks (so it also shows the build needs none of their
# packages), lintian, then the packages installed, used and removed again.
echo "== Debian packages"
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DNMS_TESTS=OFF -DNMS_BENCH=OFF -DNMS_WERROR=$werror >/dev/null
cmake --build build-deb -j"$jobs"
rm -f build-deb/*.deb
(cd build-deb && cpack -G DEB >/dev/null)
lintian --fail-on error,warning build-deb/*.deb
examples/consumer/check.sh --deb build-deb/*.deb

echo "== Normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNMS_WERROR=$werror >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
