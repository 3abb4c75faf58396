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
# the Debian packages.
NMS_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  gnuplot-x11
  xvfb x11-apps x11-utils xfonts-base imagemagick
  valgrind
  lintian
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
