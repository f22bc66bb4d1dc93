#!/usr/bin/env bash
# The Windows programs: cross-built with mingw-w64 into build-win, then under
# Wine (a fresh prefix under build-win, a Japanese locale so that the ANSI
# code page is 932, Xvfb for the windows): the portable suite as a Windows
# executable, the Win32 adapter tests and the scripted run of the window.
source "$(dirname "$0")/../lib.sh"
need_packages "${WIN32_PACKAGES[@]}"

BUILD="$ROOT/build-win"
ensure_ja_locale

echo "== cross-building into build-win"
configure_preset win32
cmake --build --preset win32 -j "$JOBS"

echo "== the programs need no DLL beyond the system's"
for exe in Ostrel OstrelUnReg; do
  test -f "$BUILD/bin/$exe.exe"
  dlls=$(x86_64-w64-mingw32-objdump -p "$BUILD/bin/$exe.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  echo "$exe.exe imports:" $dlls
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|advapi32.dll|ole32.dll|shell32.dll|msvcrt.dll|api-ms-win-*) ;;
      *) echo "$exe.exe needs $dll, which Windows does not ship"; exit 1 ;;
    esac
  done
done
# The remover links nothing of the address book: its link line and its symbols.
bash "$ROOT/tests/gui/win32/check_unreg_link.sh" "$BUILD"

# Debian's wine wrapper asks for the 32-bit Wine on every start; the
# programs are 64-bit, so that note is left out of the log, as are the
# lines of the tests that passed.
quiet() { grep -av -e '^\[ *\(RUN\|OK\) *\]' -e 'wine32' -e 'multiarch needs' -e 'dpkg --add-architecture'; }

export OSTREL_EXPECT_ACP=932
start_xvfb
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

echo "== preparing the Wine prefix"
prepare_wine_prefix "$BUILD/wineprefix"

echo "== the portable suite under Wine"
wine "$BUILD/bin/ostrel_tests.exe" 2>&1 | quiet

# The host's default browser as Wine reaches it (explorer.exe, winebrowser,
# xdg-open, $BROWSER outside a desktop session): a script that writes down
# the URL it got, for the test of explorer.exe as the browser path. Wine
# hands its programs the environment it started with.
record_browser="$BUILD/record-browser.sh"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" > "$OSTREL_BROWSER_RECORD.part" && mv "$OSTREL_BROWSER_RECORD.part" "$OSTREL_BROWSER_RECORD"\n' >"$record_browser"
chmod +x "$record_browser"
export BROWSER="$record_browser" OSTREL_BROWSER_RECORD="$BUILD/browser-record.txt"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

shots="$BUILD/screenshots"
rm -rf "$shots" && mkdir -p "$shots"
export OSTREL_SCREENSHOT_DIR
OSTREL_SCREENSHOT_DIR=$(winepath -w "$shots" 2>/dev/null)
echo "== the Win32 adapter tests and the window under Wine"
wine "$BUILD/bin/ostrel_win32_tests.exe" 2>&1 | quiet

echo "== the Win32 adapter tests and the window again at 144 DPI"
# The system DPI of the prefix, read when Wine starts; every window and
# dialog is then laid out at 1.5 times the pixels of 96 DPI.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -k; wineserver -w
mkdir -p "$shots/144dpi"
OSTREL_SCREENSHOT_DIR=$(winepath -w "$shots/144dpi" 2>/dev/null) OSTREL_EXPECT_DPI=144 \
  wine "$BUILD/bin/ostrel_win32_tests.exe" 2>&1 | quiet
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
wineserver -k; wineserver -w

echo "== the programs themselves"
smoke="$BUILD/smoke"
rm -rf "$smoke" && mkdir -p "$smoke"
cp "$BUILD/bin/Ostrel.exe" "$BUILD/bin/OstrelUnReg.exe" "$smoke/"
wine_smoke_run "$smoke"

for bmp in "$shots"/*.bmp "$shots"/144dpi/*.bmp; do
  [ -e "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
echo "== screenshots: $(cd "$shots" && find . -name '*.png' | sort | tr '\n' ' ')"
