#!/usr/bin/env bash
# Ostrel and OstrelUnReg end to end on a bare X server (Xvfb, no window
# manager), driven with real pointer and key events through xdotool:
# a copy of the program beside a fixture Address.adr, a home of its own.
#   run_e2e.sh BIN_DIR [SHOT_DIR]
# Screenshots of each step land in SHOT_DIR when it is given.
set -euo pipefail
BIN=$(cd "$1" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d)
XVFB_PID=""
APP_PID=""

OTHER_PID=""
COVER_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill -9 "$APP_PID" 2>/dev/null || true
  [ -n "$OTHER_PID" ] && kill -9 "$OTHER_PID" 2>/dev/null || true
  [ -n "$COVER_PID" ] && kill -9 "$COVER_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$XVFB_PID" ] && ! kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "(the X server is gone: $(cat "$WORK/xvfb.log"))" >&2
  fi
  [ -n "$SHOTS" ] && shot failure
  exit 1
}
STEPS=0
step() { STEPS=$((STEPS + 1)); echo "-- $*"; }

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
  local tries=$(($1 * 10)); shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

shot() { [ -n "$SHOTS" ] && import -window root "$SHOTS/$1.png" || true; }
windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null || true; }
window_count_is() { [ "$(windows | wc -l)" -eq "$1" ]; }
# window_named TITLE: prints the visible window of the program with that title.
window_named() {
  local w
  for w in $(windows); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}
geometry() { xdotool getwindowgeometry "$1" | awk '/Position/ {print $2} /Geometry/ {print $2}' | tr '\n' ' '; }
running() { kill -0 "$APP_PID" 2>/dev/null && [ "$(ps -o stat= -p "$APP_PID" | cut -c1)" != Z ]; }
ended() { ! running; }

# finish: waits for the program to end and checks that it ended well.
finish() {
  wait_for 20 ended || fail "the program did not end"
  local code=0
  wait "$APP_PID" || code=$?
  APP_PID=""
  [ "$code" -eq 0 ] || fail "the program ended with exit code $code"
}

# The X server, on a display number that nothing else on the machine uses:
# a free one picked at random from a high range, so that another X server
# started meanwhile with a fixed low number cannot take it over.
[ -n "$SHOTS" ] && mkdir -p "$SHOTS"
start_x() {
  local n
  for _ in $(seq 1 20); do
    n=$((200 + RANDOM % 800))
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    # -noreset: a server that resets when its last client leaves refuses the
    # next program for a moment.
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    if wait_for 10 xdpyinfo && kill -0 "$XVFB_PID" 2>/dev/null; then
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  return 1
}
start_x || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"

mkdir -p "$WORK/app" "$WORK/home/.config" "$WORK/run"
chmod 700 "$WORK/run"
cp "$BIN/Ostrel" "$BIN/OstrelUnReg" "$WORK/app/"
cp "$HERE/Address.adr" "$WORK/app/Address.adr"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/run"
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=
unset SESSION_MANAGER
INI="$XDG_CONFIG_HOME/Tamsarin.ini"

step "first start: the window opens at the default place, without a taskbar button"
"$WORK/app/Ostrel" >"$WORK/ostrel.log" 2>&1 &
APP_PID=$!
wait_for 20 window_count_is 1 || fail "no window appeared: $(cat "$WORK/ostrel.log")"
MAIN=$(windows)
[ "$(geometry "$MAIN")" = "7,7 200x267 " ] || fail "placement $(geometry "$MAIN"), expected 7,7 200x267"
xprop -id "$MAIN" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "no skip-taskbar state"
xprop -id "$MAIN" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY || fail "not a tool window"
shot 1-window

step "a left drag on the list moves the window; a click leaves it"
xdotool mousemove 57 150 mousedown 1
sleep 0.2
xdotool mousemove 77 165
sleep 0.1
xdotool mousemove 97 180
sleep 0.2
xdotool mouseup 1
wait_for 5 test "$(geometry "$MAIN")" = "47,37 200x267 " || fail "after the drag: $(geometry "$MAIN")"
xdotool mousemove 120 200 click 1
sleep 0.3
[ "$(geometry "$MAIN")" = "47,37 200x267 " ] || fail "a click moved the window: $(geometry "$MAIN")"

step "the border sizes the window"
xdotool mousemove 245 302 mousedown 1
sleep 0.2
xdotool mousemove 275 342
sleep 0.2
xdotool mouseup 1
wait_for 5 test "$(geometry "$MAIN")" = "47,37 230x307 " || fail "after sizing: $(geometry "$MAIN")"

step "a right click opens the menu; 追加 opens the entry dialog"
xdotool mousemove 120 200 click 3
wait_for 10 window_count_is 2 || fail "no menu opened"
shot 2-menu
xdotool key a
wait_for 10 window_named "アドレス追加" || fail "no dialog titled アドレス追加 opened"
# Placed by the window manager as any new window, not centred over the main
# window by the program: it names no place of its own.
DIALOG=$(window_named "アドレス追加")
! xprop -id "$DIALOG" WM_NORMAL_HINTS | grep -q "specified location" ||
  fail "the dialog asks for a place of its own: $(xprop -id "$DIALOG" WM_NORMAL_HINTS)"
wait_for 10 window_count_is 2 || fail "the menu did not close: $(for w in $(windows); do xdotool getwindowname $w; xdotool getwindowgeometry $w; done)"
sleep 0.3
xdotool type --delay 30 'Example'
xdotool key Tab
xdotool type --delay 30 'http://example.com/'
xdotool key Tab
xdotool type --delay 30 'Test'
xdotool key Tab
xdotool type --delay 30 'e2e'
shot 3-dialog
xdotool key Return
wait_for 10 window_count_is 1 || fail "the dialog did not close on Enter"

step "the Menu key and Shift+F10 open the menu once; its access keys work"
xdotool mousemove 120 200 click 1
sleep 0.3
xdotool key Menu
wait_for 10 window_count_is 2 || fail "the Menu key opened no menu"
shot 4-keyboard-menu
xdotool key Escape
wait_for 10 window_count_is 1 || fail "Escape did not close the menu"
sleep 0.5
window_count_is 1 || fail "a second menu opened for the same Menu key"
xdotool key shift+F10
wait_for 10 window_count_is 2 || fail "Shift+F10 opened no menu"
xdotool key v
wait_for 10 window_named Tamsarin || fail "the menu's access key V opened no version box"
xdotool key Return
wait_for 10 window_count_is 1 || fail "the version box did not close"

step "終了 in the menu ends the program, which saves the list and the placement"
xdotool mousemove 120 200 click 3
wait_for 10 window_count_is 2 || fail "no menu opened"
xdotool key x
finish
cmp "$WORK/app/Address.adr" "$HERE/expected.adr" || {
  xxd "$WORK/app/Address.adr" >&2
  fail "Address.adr is not as expected"
}
for line in '[Window]' 'Top=555' 'Left=705' 'Width=3450' 'Height=4605' 'AlwaysTop=False'; do
  grep -qxF "$line" "$INI" || fail "the settings lack '$line': $(cat "$INI")"
done

step "second start: the saved placement comes back; a termination signal still saves"
"$WORK/app/Ostrel" >"$WORK/ostrel.log" 2>&1 &
APP_PID=$!
wait_for 20 window_count_is 1 || fail "no window appeared: $(cat "$WORK/ostrel.log")"
MAIN=$(windows)
[ "$(geometry "$MAIN")" = "47,37 230x307 " ] || fail "placement $(geometry "$MAIN"), expected 47,37 230x307"
rm "$INI"
kill -TERM "$APP_PID"
finish
grep -qxF 'Top=555' "$INI" || fail "SIGTERM did not save the settings"
cmp "$WORK/app/Address.adr" "$HERE/expected.adr" || fail "Address.adr changed on the second run"

step "a second start on the same file brings the first window to the front and ends with 0"
"$WORK/app/Ostrel" >"$WORK/ostrel.log" 2>&1 &
APP_PID=$!
wait_for 20 window_count_is 1 || fail "no window appeared: $(cat "$WORK/ostrel.log")"
MAIN=$(windows)
# Another program's window over it, with the focus.
xmessage -geometry 300x300+0+0 "cover" >/dev/null 2>&1 &
COVER_PID=$!
cover_window() { xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -1; }
has_cover() { [ -n "$(cover_window)" ]; }
wait_for 10 has_cover || fail "the covering window did not appear"
COVER=$(cover_window)
xdotool windowfocus --sync "$COVER"
[ "$(xdotool getwindowfocus)" = "$COVER" ] || fail "the covering window has no focus"
above() { xwininfo -root -children | awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" \
  '$1 == a {pa = NR} $1 == b {pb = NR} END {exit !(pa && pb && pa < pb)}'; }
above "$COVER" "$MAIN" || fail "the covering window is not above the main window"
code=0
timeout 20 "$WORK/app/Ostrel" -platform xcb >"$WORK/second.log" 2>&1 || code=$?
[ "$code" -eq 0 ] || fail "the second start ended with exit code $code: $(cat "$WORK/second.log")"
running || fail "the first copy ended"
window_count_is 1 || fail "the first copy shows $(windows | wc -l) windows"
main_has_focus() { [ "$(xdotool getwindowfocus)" = "$MAIN" ]; }
wait_for 5 main_has_focus || fail "the first window did not get the focus (focus $(xdotool getwindowfocus), window $MAIN)"
wait_for 5 above "$MAIN" "$COVER" || fail "the first window was not raised above the other"
shot 6-raised
kill "$COVER_PID" 2>/dev/null || true

step "a copy in another folder runs beside it"
mkdir -p "$WORK/app2"
cp "$BIN/Ostrel" "$WORK/app2/"
cp "$HERE/Address.adr" "$WORK/app2/Address.adr"
"$WORK/app2/Ostrel" >"$WORK/other.log" 2>&1 &
OTHER_PID=$!
other_shows() { [ -n "$(xdotool search --onlyvisible --pid "$OTHER_PID" 2>/dev/null)" ]; }
wait_for 20 other_shows ||
  fail "the copy in another folder shows no window: $(cat "$WORK/other.log")"
running || fail "the first copy ended"

step "a copy killed with SIGKILL leaves nothing that blocks the next start"
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
"$WORK/app/Ostrel" >"$WORK/ostrel.log" 2>&1 &
APP_PID=$!
wait_for 20 window_count_is 1 || fail "no window after the killed copy: $(cat "$WORK/ostrel.log")"
kill -TERM "$OTHER_PID"
wait "$OTHER_PID" || fail "the other folder's copy ended with exit code $?"
kill -TERM "$APP_PID"
finish
cmp "$WORK/app/Address.adr" "$HERE/expected.adr" || fail "Address.adr changed by the copies"

step "OstrelUnReg removes the settings and ends after its message box"
"$WORK/app/OstrelUnReg" >"$WORK/unreg.log" 2>&1 &
APP_PID=$!
wait_for 20 window_named OstrelUnReg || fail "no message box titled OstrelUnReg: $(cat "$WORK/unreg.log")"
shot 5-unreg
xdotool key Return
finish
[ ! -e "$INI" ] || fail "the settings are still there: $(cat "$INI")"
cmp "$WORK/app/Address.adr" "$HERE/expected.adr" || fail "OstrelUnReg changed Address.adr"

echo "qt e2e: $STEPS passed, 0 failed"
