#!/usr/bin/env bash
# The packages as a user gets them (scripts/package.sh): the .deb checked by
# lintian, desktop-file-validate and appstreamcli, installed on this machine
# and started from /usr/bin/Ostrel with a fresh home, then removed; the
# .tar.gz's program started from its unpacked folder; the .zip's two
# programs under Wine from their unpacked folder.
source "$(dirname "$0")/../lib.sh"
need_packages "${PACKAGE_PACKAGES[@]}" lintian desktop-file-utils appstream xvfb xauth x11-utils xdotool \
  imagemagick fonts-noto-cjk wine64 wine fonts-wine locales
bash "$ROOT/scripts/package.sh"

OUT="$ROOT/build-packages"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$ROOT/build-deb/CMakeCache.txt")
app_id=io.github.ostrel.Ostrel
deb="$OUT/ostrel_${version}_$(dpkg --print-architecture).deb"
tgz=$(ls "$OUT"/ostrel-"$version"-linux-*.tar.gz)
zip="$OUT/ostrel-$version-windows-x64.zip"
WORK="$ROOT/build-packages/check"
SHOTS="$ROOT/build-packages/screenshots"
rm -rf "$WORK" "$SHOTS" && mkdir -p "$WORK" "$SHOTS"
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== lintian (no error and no warning; what is kept is in docs/install.md)"
lintian --fail-on error,warning --display-info "$deb"

echo "== the desktop entry and the AppStream metadata of the package"
dpkg-deb -x "$deb" "$WORK/deb"
desktop-file-validate "$WORK/deb/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --explain "$WORK/deb/usr/share/metainfo/$app_id.metainfo.xml"
for size in 16 22 24 32 48 64 128 256; do
  file="$WORK/deb/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
  [ "$(identify -format %wx%h "$file")" = "${size}x$size" ] || fail "$file is not $size pixels"
done

# The programs under test, each in a display of its own, killed at the end.
APP_PID=""
INSTALLED=no
cleanup() {
  [ -n "$APP_PID" ] && kill -9 "$APP_PID" 2>/dev/null || true
  # A failed check leaves no package of ours behind.
  [ "$INSTALLED" = yes ] && as_root dpkg -r ostrel >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb

# run_ostrel SHOT PROGRAM [VAR=VALUE...]: starts PROGRAM with a fresh
# environment of the given variables, waits for its window, saves a
# screenshot and checks the window's class, then ends it with SIGTERM, on
# which it saves and closes as at a log-out.
run_ostrel() {
  local shot=$1 program=$2; shift 2
  env -i DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=ja_JP.UTF-8 "$@" "$program" >"$WORK/$shot.log" 2>&1 &
  APP_PID=$!
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "$program showed no window: $(cat "$WORK/$shot.log")"
  sleep 0.5
  import -window root "$SHOTS/$shot.png"
  WM_CLASS=$(xprop -id "$window" WM_CLASS | sed 's/.*= //')
  kill -TERM "$APP_PID"
  for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  wait "$APP_PID" || fail "$program ended with exit code $?"
  APP_PID=""
}

# A line in code page 932 and CR LF, as the program writes it.
entry=$(printf 'Ostrel,https://example.org/,Web,テスト\r\n' | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n')
bytes_of() { od -An -tx1 "$1" | tr -d ' \n'; }

echo "== the .deb installed (dpkg -i, then apt-get -f install)"
if dpkg-query -W -f='${Status}' ostrel 2>/dev/null | grep -q "install ok installed"; then
  fail "a package ostrel is installed on this machine already; remove it first (dpkg -r ostrel)"
fi
INSTALLED=yes
as_root dpkg -i "$deb" >/dev/null || true
as_root env DEBIAN_FRONTEND=noninteractive apt-get -f install -y -qq >/dev/null
dpkg-query -W -f='${Status}' ostrel | grep -q "install ok installed" || fail "ostrel did not install"
installed=$(dpkg -L ostrel)
for f in /usr/bin/Ostrel /usr/bin/OstrelUnReg /usr/share/applications/$app_id.desktop \
  /usr/share/metainfo/$app_id.metainfo.xml /usr/share/icons/hicolor/scalable/apps/$app_id.svg \
  /usr/share/doc/ostrel/copyright; do
  grep -qx "$f" <<<"$installed" || fail "the package does not install $f"
done
desktop-file-validate "/usr/share/applications/$app_id.desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$app_id.desktop")

echo "== /usr/bin/Ostrel with a fresh home keeps its entries in ~/.local/share/Tamsarin/"
home="$WORK/home"
mkdir -p "$home"
data="$home/.local/share/Tamsarin/Address.adr"
run_ostrel installed-first /usr/bin/Ostrel HOME="$home"
[ -f "$data" ] || fail "the first start did not create $data"
[ ! -s "$data" ] || fail "the first start wrote entries into $data"
[ "$(stat -c %a "$home/.local/share/Tamsarin")" = 700 ] || fail "the data folder is not the user's alone"
[ "$WM_CLASS" = "\"Ostrel\", \"$wm_class\"" ] || fail "the window's class $WM_CLASS is not StartupWMClass=$wm_class"
echo "created $data; the window's WM_CLASS is $WM_CLASS"
printf 'Ostrel,https://example.org/,Web,テスト\r\n' | iconv -f UTF-8 -t CP932 >"$data"
before=$(stat -c %i "$data")
run_ostrel installed-second /usr/bin/Ostrel HOME="$home"
[ "$(bytes_of "$data")" = "$entry" ] || fail "the second start did not read back the entry: $(bytes_of "$data")"
# The same bytes hold without a save too: the save renames a new file over
# the old one, so a new inode shows that it wrote.
[ "$(stat -c %i "$data")" != "$before" ] || fail "the second start did not save $data at SIGTERM"
echo "a second start read the entry back and wrote the same bytes"
run_ostrel installed-xdg /usr/bin/Ostrel HOME="$home" XDG_DATA_HOME="$home/data"
[ -f "$home/data/Tamsarin/Address.adr" ] || fail "XDG_DATA_HOME=$home/data was not used"
echo "with XDG_DATA_HOME set it used \$XDG_DATA_HOME/Tamsarin/Address.adr"

echo "== /usr/bin/Ostrel without a usable HOME: the user database's home, or nothing started"
as_root env DISPLAY="$DISPLAY" PATH="$PATH" bash "$ROOT/tests/gui/qt/e2e/no_home.sh" /usr/bin/Ostrel

echo "== dpkg -r removes the program and leaves the user's file"
as_root dpkg -r ostrel >/dev/null
INSTALLED=no
while read -r f; do
  [ -f "$f" ] && fail "dpkg -r left $f"
done <<<"$installed"
[ "$(bytes_of "$data")" = "$entry" ] || fail "dpkg -r changed $data"
echo "removed; $data is unchanged"

echo "== the .tar.gz: the unpacked program keeps Address.adr beside itself"
mkdir -p "$WORK/tgz" "$WORK/tgz-home"
tar -xzf "$tgz" -C "$WORK/tgz"
folder=$(ls -d "$WORK"/tgz/ostrel-*)
run_ostrel portable "$folder/Ostrel" HOME="$WORK/tgz-home"
[ -f "$folder/Address.adr" ] || fail "the portable program did not create Address.adr beside itself"
[ ! -e "$WORK/tgz-home/.local/share/Tamsarin" ] || fail "the portable program used the user's data folder"
echo "created $(basename "$folder")/Address.adr"

echo "== the .zip: both programs under Wine from the unpacked folder"
need=(Ostrel.exe OstrelUnReg.exe README.txt LICENSE.txt)
mkdir -p "$WORK/zip"
(cd "$WORK/zip" && cmake -E tar xf "$zip")
folder=$(ls -d "$WORK"/zip/ostrel-*)
for f in "${need[@]}"; do [ -f "$folder/$f" ] || fail "the zip has no $f"; done
# The read-me as Notepad needs it (a UTF-8 byte order mark, CR LF only),
# with the keys, dropping, importing and closing the panel in both languages.
[ "$(head -c 3 "$folder/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no byte order mark"
[ "$(tr -cd '\n' <"$folder/README.txt" | wc -c)" -eq "$(grep -c $'\r$' "$folder/README.txt")" ] ||
  fail "README.txt has a line end without CR"
for text in 'キー操作' 'Shift+F10' 'リンクのドロップ' 'ブックマークの取り込み' 'パネルを閉じるには' 'Alt+F4' \
  'Keys (in the list)' 'Dropping links' 'Importing bookmarks' 'Closing the panel' 'explorer.exe'; do
  grep -qF "$text" "$folder/README.txt" || fail "README.txt does not say: $text"
done
[ "$(ls "$folder" | wc -l)" -eq ${#need[@]} ] || fail "the zip holds more than ${need[*]}: $(ls "$folder")"
ensure_ja_locale
prepare_wine_prefix "$WORK/wineprefix"
wine_smoke_run "$folder"
echo "== screenshots: $(ls "$SHOTS" | tr '\n' ' ')"
