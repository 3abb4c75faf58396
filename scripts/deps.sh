# Sourced by the scripts: makes sure the Debian packages the suite needs are
# installed. As root it installs what is missing with apt-get; otherwise it
# prints the one apt-get line to run and stops.

# Building the library and the programs: a compiler, CMake and LAPACK(E).
# OpenBLAS is the LAPACK and BLAS the programs run fastest with.
NMS_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  liblapacke-dev liblapack-dev libopenblas0-pthread
)
# Running the demo: gnuplot, for the window and for the PNG picture.
NMS_DEMO_PACKAGES=(gnuplot-x11)
# The tests and benchmarks: GoogleTest, Google Benchmark, gnuplot, an X server
# with the tools for the window test's screenshots, Valgrind, and lintian for
# the Debian packages, man for the man-page check, and node for the region
# tool's test.
NMS_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  gnuplot-x11
  xvfb x11-apps x11-utils xfonts-base imagemagick
  valgrind
  lintian
  man-db
  nodejs
)
# The fuzz targets: clang with its libFuzzer runtime.
NMS_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# Everything the scripts can use.
NMS_PACKAGES=("${NMS_BUILD_PACKAGES[@]}" "${NMS_TEST_PACKAGES[@]}" "${NMS_FUZZ_PACKAGES[@]}")

# nms_ensure_packages [PACKAGE...]: the build's packages and those given here.
nms_ensure_packages() {
  local missing=()
  local p
  for p in "${NMS_BUILD_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# nms_ensure_deps [PACKAGE...]: all the suite's packages and any given here.
nms_ensure_deps() {
  nms_ensure_packages "${NMS_PACKAGES[@]}" "$@"
}

# nms_ensure_world_atlas: the npm package world-atlas (the Natural Earth
# outlines the region tool reads), installed once into a cache folder, and
# NMS_WORLD_ATLAS set to its countries file. Without npm or the registry the
# variable stays unset and the tests that need the atlas are skipped.
NMS_WORLD_ATLAS_VERSION=2.0.2
nms_ensure_world_atlas() {
  local cache=${NMS_NPM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/numsuite-npm}
  local file=$cache/node_modules/world-atlas/countries-50m.json
  # Debian's npm package conflicts with node builds that carry npm themselves.
  command -v npm >/dev/null 2>&1 || nms_ensure_packages npm
  if [ ! -f "$file" ] && command -v npm >/dev/null 2>&1; then
    npm install --silent --ignore-scripts --no-audit --no-fund --prefix "$cache" \
      "world-atlas@$NMS_WORLD_ATLAS_VERSION" </dev/null >/dev/null 2>&1 || true
  fi
  if [ -f "$file" ]; then
    export NMS_WORLD_ATLAS=$file
  else
    echo "world-atlas could not be installed: the region tool's atlas tests are skipped" >&2
  fi
}
