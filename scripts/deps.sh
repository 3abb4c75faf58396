# Sourced by the scripts: makes sure the Debian packages the suite needs are
# installed. As root it installs what is missing with apt-get; otherwise it
# prints the one apt-get line to run and stops.

NMS_PACKAGES=(
  cmake ninja-build g++ pkg-config
  liblapacke-dev liblapack-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gnuplot-x11
  xvfb x11-apps x11-utils xfonts-base imagemagick
  valgrind
  clang libclang-rt-14-dev
)

# nms_ensure_deps [PACKAGE...]: the suite's packages and any given here.
nms_ensure_deps() {
  local missing=()
  local p
  for p in "${NMS_PACKAGES[@]}" "$@"; do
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
