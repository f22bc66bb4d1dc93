# Shared by the build and test scripts. Sourced, not run.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"  # the presets (CMakePresets.json) are found from here
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# as_root CMD...: runs a command as root (through sudo when not root).
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# need_packages PKG...: installs the Debian packages that are missing.
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  if [ ! -f /tmp/.ostrel-apt-updated ]; then
    as_root apt-get update -qq && touch /tmp/.ostrel-apt-updated
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What the Qt programs need to build (rsvg-convert draws the icons).
QT_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libxcb1-dev libgl-dev librsvg2-bin)

NATIVE_PACKAGES=("${QT_BUILD_PACKAGES[@]}" make libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-translations-l10n fonts-noto-cjk xvfb xauth x11-utils xdotool imagemagick python3 unicode-data xdg-utils)

# The Windows cross-build and its tests under Wine (scripts/ci/30-win32.sh).
MINGW_BUILD_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 librsvg2-bin python3)
WIN32_PACKAGES=("${MINGW_BUILD_PACKAGES[@]}" googletest wine64 wine fonts-wine xvfb x11-utils locales
  fonts-noto-cjk imagemagick unicode-data)

# The packages (scripts/package.sh): CPack's .deb needs dpkg-shlibdeps and file.
PACKAGE_PACKAGES=("${QT_BUILD_PACKAGES[@]}" "${MINGW_BUILD_PACKAGES[@]}" dpkg-dev file)

# The sanitizer and fuzz phases share one clang build (preset sanitize).
SANITIZE_PACKAGES=(clang libclang-rt-14-dev cmake ninja-build libgtest-dev libgmock-dev googletest unicode-data)

# configure_preset PRESET [cmake args...]: configures a build of
# CMakePresets.json; in CI every warning is an error.
configure_preset() {
  local preset=$1; shift
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  cmake -S "$ROOT" --preset "$preset" -DOSTREL_WERROR=$werror "$@" >/dev/null
}

# start_xvfb: an X server of our own on a free display; exports DISPLAY and
# sets XVFB_PID (the caller stops it).
start_xvfb() {
  local display=90
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$display"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.2; done
  echo "Xvfb did not start on $DISPLAY"
  return 1
}

# ensure_ja_locale: generates ja_JP.UTF-8 when the system lacks it (Wine
# then uses code page 932, as a Japanese Windows does).
ensure_ja_locale() {
  locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' && return 0
  echo "== generating the ja_JP.UTF-8 locale"
  as_root sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
}

# prepare_wine_prefix DIR: a fresh Wine prefix in DIR (exported as
# WINEPREFIX) with no Mono or Gecko installer, no debug chatter, the
# Japanese system's code page and fonts, and Wine's own window frames
# (there is no window manager). Needs DISPLAY.
prepare_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  export LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8
  rm -rf "$WINEPREFIX"
  wineboot -u >/dev/null 2>&1
  wineserver -w
  local face
  for face in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "Noto Sans CJK JP" /f >/dev/null 2>&1
  done
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  wineserver -w
}

# wine_smoke_run DIR: Ostrel.exe and OstrelUnReg.exe of DIR (a folder of
# their own) under Wine: Ostrel.exe creates Address.adr beside itself,
# OstrelUnReg.exe deletes the saved settings (its message box then waits
# for a user, so both are ended by stopping the prefix).
wine_smoke_run() {
  local dir=$1
  # A folder of its own, with no Address.adr before the start: the file that
  # appears is the program's.
  test ! -e "$dir/Address.adr" || { echo "$dir/Address.adr is there before the start"; return 1; }
  wine "$dir/Ostrel.exe" >/dev/null 2>&1 &
  for _ in $(seq 150); do [ -e "$dir/Address.adr" ] && break; sleep 0.2; done
  test -e "$dir/Address.adr" || { echo "Ostrel.exe did not create Address.adr beside itself"; return 1; }
  echo "Ostrel.exe started and created $(basename "$dir")/Address.adr"
  wineserver -k; wineserver -w
  wine reg add 'HKCU\Software\Tamsarin\Window' /v Top /d 105 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Tamsarin\Browse' /v Path /d 'C:\b.exe' /f >/dev/null 2>&1
  # The wait below is for the keys to go: they must be there first, or it
  # would hold before the remover ran.
  wine reg query 'HKCU\Software\Tamsarin\Window' /v Top >/dev/null 2>&1 &&
    wine reg query 'HKCU\Software\Tamsarin\Browse' /v Path >/dev/null 2>&1 ||
    { echo "the settings to remove could not be written"; return 1; }
  wine "$dir/OstrelUnReg.exe" >/dev/null 2>&1 &
  local gone=no
  for _ in $(seq 150); do
    if ! wine reg query 'HKCU\Software\Tamsarin\Window' >/dev/null 2>&1 &&
       ! wine reg query 'HKCU\Software\Tamsarin\Browse' >/dev/null 2>&1; then gone=yes; break; fi
    sleep 0.2
  done
  wineserver -k; wineserver -w
  [ "$gone" = yes ] || { echo "OstrelUnReg.exe left the settings in place"; return 1; }
  echo "OstrelUnReg.exe deleted HKCU\Software\Tamsarin\Window and \Browse"
}
