#!/usr/bin/env bash
# The Windows programs: cross-built with mingw-w64 into build-win, then under
# Wine (a fresh prefix under build-win, a Japanese locale so that the ANSI
# code page is 932, Xvfb for the windows): the portable suite as a Windows
# executable, the Win32 adapter tests and the scripted run of the window.
source "$(dirname "$0")/../lib.sh"
need_packages "${WIN32_PACKAGES[@]}"

BUILD="$ROOT/build-win"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

# The Japanese locale, generated when the system lacks it.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "== generating the ja_JP.UTF-8 locale"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

echo "== cross-building into build-win"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DOSTREL_GTEST_SOURCE=/usr/src/googletest -DOSTREL_WERROR=$werror -DOSTREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"

echo "== the programs need no DLL beyond the system's"
for exe in Ostrel OstrelUnReg; do
  test -f "$BUILD/bin/$exe.exe"
  dlls=$(x86_64-w64-mingw32-objdump -p "$BUILD/bin/$exe.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  echo "$exe.exe imports:" $dlls
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|advapi32.dll|shell32.dll|msvcrt.dll|api-ms-win-*) ;;
      *) echo "$exe.exe needs $dll, which Windows does not ship"; exit 1 ;;
    esac
  done
done
# The remover links nothing of the address book.
if ninja -C "$BUILD" -t commands OstrelUnReg | tail -1 | grep -Eq 'libostrel_(core|mainwindow|editing|export)\.a'; then
  echo "OstrelUnReg.exe links the address book's code"; exit 1
fi

# Debian's wine wrapper asks for the 32-bit Wine on every start; the
# programs are 64-bit, so that note is left out of the log, as are the
# lines of the tests that passed.
quiet() { grep -av -e '^\[ *\(RUN\|OK\) *\]' -e 'wine32' -e 'multiarch needs' -e 'dpkg --add-architecture'; }

# Wine: a fresh prefix, no Mono or Gecko installer, no debug chatter, and
# the Japanese system's code page.
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8
export OSTREL_EXPECT_ACP=932
rm -rf "$WINEPREFIX"

# A display of our own for the windows.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY"; exit 1; }

echo "== preparing the Wine prefix"
wineboot -u >/dev/null 2>&1
wineserver -w
# Japanese fonts for the dialogs' and the list's faces.
for face in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "Noto Sans CJK JP" /f >/dev/null 2>&1
done
# Without a window manager nobody draws the title bars; Wine draws its own.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
wineserver -w

echo "== the portable suite under Wine"
wine "$BUILD/bin/ostrel_tests.exe" 2>&1 | quiet

shots="$BUILD/screenshots"
rm -rf "$shots" && mkdir -p "$shots"
export OSTREL_SCREENSHOT_DIR
OSTREL_SCREENSHOT_DIR=$(winepath -w "$shots" 2>/dev/null)
echo "== the Win32 adapter tests and the window under Wine"
wine "$BUILD/bin/ostrel_win32_tests.exe" 2>&1 | quiet

echo "== the programs themselves"
# Ostrel.exe in an empty folder: its Form_Load creates Address.adr beside
# the executable. OstrelUnReg.exe deletes the saved sections (its message
# box then waits for a user, so both are ended by stopping the prefix).
smoke="$BUILD/smoke"
rm -rf "$smoke" && mkdir -p "$smoke"
cp "$BUILD/bin/Ostrel.exe" "$BUILD/bin/OstrelUnReg.exe" "$smoke/"
wine "$smoke/Ostrel.exe" >/dev/null 2>&1 &
for _ in $(seq 150); do [ -e "$smoke/Address.adr" ] && break; sleep 0.2; done
test -e "$smoke/Address.adr" || { echo "Ostrel.exe did not create Address.adr beside itself"; exit 1; }
echo "Ostrel.exe started and created $(basename "$smoke")/Address.adr"
wineserver -k; wineserver -w
wine reg add 'HKCU\Software\Tamsarin\Window' /v Top /d 105 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Tamsarin\Browse' /v Path /d 'C:\b.exe' /f >/dev/null 2>&1
wine "$smoke/OstrelUnReg.exe" >/dev/null 2>&1 &
gone=no
for _ in $(seq 150); do
  if ! wine reg query 'HKCU\Software\Tamsarin\Window' >/dev/null 2>&1 &&
     ! wine reg query 'HKCU\Software\Tamsarin\Browse' >/dev/null 2>&1; then gone=yes; break; fi
  sleep 0.2
done
wineserver -k; wineserver -w
[ "$gone" = yes ] || { echo "OstrelUnReg.exe left the settings in place"; exit 1; }
echo "OstrelUnReg.exe deleted HKCU\Software\Tamsarin\Window and \Browse"

for bmp in "$shots"/*.bmp; do
  [ -e "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
echo "== screenshots: $(ls "$shots" 2>/dev/null | tr '\n' ' ')"
