# Sourced by the scripts: makes sure the Debian packages the suite needs are
# installed. As root it installs what is missing with apt-get; otherwise it
# prints the one apt-get line to run and stops.

# Building the library and the programs: a compiler, CMake and LAPACK(E).
# OpenBLAS's single-threaded build is the LAPACK and BLAS the programs run on
# (none of the suite's kernels is threaded).
NMS_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  liblapacke-dev liblapack-dev libopenblas0-serial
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

# nms_ensure_npm_packages: the npm packages of the region tool (d3-geo for
# its projections, topojson-client for TopoJSON, world-atlas's Natural
# Earth outlines, and us-atlas for the US-state tests), pinned, installed
# once with --ignore-scripts into the cache folder NMS_NPM_CACHE (exported:
# the tool, its tests and the install rule look there). NMS_WORLD_ATLAS is
# set to world-atlas's countries file. Without npm or the registry the
# variable stays unset and the tests that need the packages are skipped.
NMS_NPM_PACKAGES=(
  d3-geo@3.1.2 d3-array@3.2.5 internmap@2.0.3
  topojson-client@3.1.0 commander@2.20.3
  world-atlas@2.0.2 us-atlas@3.0.1
)
nms_ensure_npm_packages() {
  export NMS_NPM_CACHE=${NMS_NPM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/numsuite-npm}
  local file=$NMS_NPM_CACHE/node_modules/world-atlas/countries-50m.json
  local p missing=()
  for p in "${NMS_NPM_PACKAGES[@]}"; do
    grep -qs "\"version\": \"${p##*@}\"" "$NMS_NPM_CACHE/node_modules/${p%@*}/package.json" ||
      missing+=("$p")
  done
  # Debian's npm package conflicts with node builds that carry npm themselves.
  command -v npm >/dev/null 2>&1 || nms_ensure_packages npm
  if [ ${#missing[@]} -gt 0 ] && command -v npm >/dev/null 2>&1; then
    npm install --silent --ignore-scripts --no-audit --no-fund --save-exact \
      --prefix "$NMS_NPM_CACHE" "${NMS_NPM_PACKAGES[@]}" </dev/null >/dev/null 2>&1 || true
  fi
  if [ -f "$file" ]; then
    export NMS_WORLD_ATLAS=$file
  else
    echo "the npm packages could not be installed: the region tool's tests are skipped" >&2
  fi
}
