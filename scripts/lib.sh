# Shared by the build and test scripts. Sourced, not run.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# need_packages PKG...: installs the Debian packages that are missing.
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "== installing: ${missing[*]}"
  if [ ! -f /tmp/.ostrel-apt-updated ]; then
    $sudo apt-get update -qq && touch /tmp/.ostrel-apt-updated
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

NATIVE_PACKAGES=(g++ cmake make ninja-build pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-translations-l10n libxcb1-dev libgl-dev fonts-noto-cjk xvfb xauth x11-utils xdotool imagemagick)

# The Windows cross-build and its tests under Wine (scripts/ci/30-win32.sh).
WIN32_PACKAGES=(cmake ninja-build googletest g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine
  fonts-wine xvfb x11-utils locales fonts-noto-cjk imagemagick)

# configure_native BUILD_DIR [cmake args...]
configure_native() {
  local dir=$1; shift
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  cmake -S "$ROOT" -B "$dir" -G Ninja -DOSTREL_WERROR=$werror "$@" >/dev/null
}

# The sanitizer and fuzz phases share one clang build: every library with
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage, the
# portable tests and the fuzz targets, no Qt.
SANITIZE_PACKAGES=(clang libclang-rt-14-dev cmake ninja-build libgtest-dev libgmock-dev googletest)

configure_sanitize() {
  local dir=$1
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$dir" -G Ninja -DOSTREL_WERROR=$werror \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_FRONTEND=none -DOSTREL_BUILD_BENCH=OFF -DOSTREL_FUZZ=ON \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    >/dev/null
}
