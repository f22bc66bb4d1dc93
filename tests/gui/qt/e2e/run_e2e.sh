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

# wait_for SECONDS COMMAND...: polls until the command succeeds. Every wait
# is for the event itself, never for a state that may hold before it: a
# window whose id was not there before the action (new_window), the end of
# one window by its id (window_gone), the keyboard focus in the window that
# is to get the keys (has_focus). Keys typed before the focus arrives reach
# the window that had it.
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
# new_window BEFORE [TITLE]: prints a visible window of the program that is
# not among BEFORE (window ids, blank-separated, taken before the action), with that
# title when one is given.
new_window() {
  local before=$1 title=${2:-} w
  for w in $(windows); do
    case " $before " in *" $w "*) continue ;; esac
    [ -z "$title" ] || [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ] || continue
    echo "$w"
    return 0
  done
  return 1
}
# await_new_window VAR SECONDS BEFORE [TITLE]: waits for new_window and
# stores its id in VAR.
await_new_window() {
  local var=$1 seconds=$2; shift 2
  wait_for "$seconds" new_window "$@" || return 1
  printf -v "$var" '%s' "$(new_window "$@")"
}
window_gone() { ! windows | grep -qxF "$1"; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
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
# The browser: a script that writes each URL it is started with on a line
# of its own, so that the script sees what the program opened.
LAUNCHES="$WORK/launches"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$LAUNCHES" >"$WORK/browser.sh"
chmod +x "$WORK/browser.sh"
printf '[Browse]\nPath=%s\n' "$WORK/browser.sh" >"$INI"
launched() { [ -f "$LAUNCHES" ] && [ "$(wc -l <"$LAUNCHES")" -ge "$1" ]; }
# launch_is N URL: the Nth URL the browser was started with.
launch_is() { [ "$(sed -n "${1}p" "$LAUNCHES")" = "$2" ]; }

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
# A move the click caused would come before the sizing below, whose wait
# checks the place too (the program takes its events in order).
sleep 0.3
[ "$(geometry "$MAIN")" = "47,37 200x267 " ] || fail "a click moved the window: $(geometry "$MAIN")"

step "the border sizes the window"
xdotool mousemove 245 302 mousedown 1
sleep 0.2
xdotool mousemove 275 342
sleep 0.2
xdotool mouseup 1
wait_for 5 test "$(geometry "$MAIN")" = "47,37 230x307 " || fail "after sizing (or the click moved it): $(geometry "$MAIN")"

step "a right click opens the menu; 追加 opens the entry dialog"
xdotool mousemove 120 200 click 3
await_new_window MENU 10 "$MAIN" || fail "no menu opened"
shot 2-menu
xdotool key a
await_new_window DIALOG 10 "$MAIN $MENU" "アドレス追加" || fail "no dialog titled アドレス追加 opened"
# Placed by the window manager as any new window, not centred over the main
# window by the program: it names no place of its own.
! xprop -id "$DIALOG" WM_NORMAL_HINTS | grep -q "specified location" ||
  fail "the dialog asks for a place of its own: $(xprop -id "$DIALOG" WM_NORMAL_HINTS)"
wait_for 10 window_gone "$MENU" || fail "the menu did not close: $(for w in $(windows); do xdotool getwindowname $w; xdotool getwindowgeometry $w; done)"
wait_for 10 has_focus "$DIALOG" || fail "the dialog did not get the keyboard focus"
xdotool type --delay 30 'Example'
xdotool key Tab
xdotool type --delay 30 'http://example.com/'
xdotool key Tab
xdotool type --delay 30 'Test'
xdotool key Tab
xdotool type --delay 30 'e2e'
shot 3-dialog
xdotool key Return
wait_for 10 window_gone "$DIALOG" || fail "the dialog did not close on Enter"
window_count_is 1 || fail "more than the main window after the dialog: $(windows)"

step "the Menu key and Shift+F10 open the menu once; its access keys work"
xdotool mousemove 120 200 click 1
wait_for 10 has_focus "$MAIN" || fail "the main window did not get the keyboard focus back"
xdotool key Menu
await_new_window MENU 10 "$MAIN" || fail "the Menu key opened no menu"
shot 4-keyboard-menu
xdotool key Escape
wait_for 10 window_gone "$MENU" || fail "Escape did not close the menu"
sleep 0.5
window_count_is 1 || fail "a second menu opened for the same Menu key"
xdotool key shift+F10
await_new_window MENU 10 "$MAIN" || fail "Shift+F10 opened no menu"
window_count_is 2 || fail "more than one menu for Shift+F10: $(windows)"
xdotool key v
# The version box is titled Tamsarin, as the main window is: it is the new one.
await_new_window BOX 10 "$MAIN $MENU" Tamsarin || fail "the menu's access key V opened no version box"
wait_for 10 has_focus "$BOX" || fail "the version box did not get the keyboard focus"
xdotool key Return
wait_for 10 window_gone "$BOX" || fail "the version box did not close"
wait_for 10 window_count_is 1 || fail "the menu stayed: $(windows)"

step "Ctrl+F opens the find: the typed word shows its entries, Enter opens the first, Escape shows them all"
xdotool mousemove 120 200 click 1
wait_for 10 has_focus "$MAIN" || fail "the main window did not get the keyboard focus back"
# The program takes its events in order: the keys after Ctrl+F reach the
# field it opens. "yahoo" is in one URL only (ヤフー's), which comes after
# others by name: Enter opens the first entry shown, so the launch tells
# what the find shows.
xdotool key ctrl+f
xdotool type --delay 30 'yahoo'
shot 4b-find
xdotool key Return
wait_for 10 launched 1 || fail "Enter in the find field opened nothing"
launch_is 1 'https://www.yahoo.co.jp/' || fail "the find showed first: $(sed -n 1p "$LAUNCHES")"
# Ctrl+F again selects the text, which the next word replaces.
xdotool key ctrl+f
xdotool type --delay 30 'aozora'
xdotool key Return
wait_for 10 launched 2 || fail "the second word opened nothing"
launch_is 2 'https://www.aozora.gr.jp/' || fail "the second word showed first: $(sed -n 2p "$LAUNCHES")"
# Escape closes the field: the list has the keys again and shows every
# entry, so typing G finds Google (in the field it would find nothing, and
# the list narrowed to 青空文庫 would open that again).
xdotool key Escape
xdotool type --delay 30 'G'
xdotool key Return
wait_for 10 launched 3 || fail "Enter in the list after Escape opened nothing"
launch_is 3 'https://www.google.co.jp/' || fail "after Escape the list opened $(sed -n 3p "$LAUNCHES")"
window_count_is 1 || fail "more than the main window after the find: $(windows)"

step "終了 in the menu ends the program, which saves the list and the placement"
xdotool mousemove 120 200 click 3
await_new_window MENU 10 "$MAIN" || fail "no menu opened"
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
await_new_window BOX 20 "" OstrelUnReg || fail "no message box titled OstrelUnReg: $(cat "$WORK/unreg.log")"
wait_for 10 has_focus "$BOX" || fail "the message box did not get the keyboard focus"
shot 5-unreg
xdotool key Return
finish
[ ! -e "$INI" ] || fail "the settings are still there: $(cat "$INI")"
cmp "$WORK/app/Address.adr" "$HERE/expected.adr" || fail "OstrelUnReg changed Address.adr"

step "an entry added, then the X server killed: the list is saved as it ends"
"$WORK/app/Ostrel" >"$WORK/ostrel.log" 2>&1 &
APP_PID=$!
wait_for 20 window_count_is 1 || fail "no window appeared: $(cat "$WORK/ostrel.log")"
MAIN=$(windows)
xdotool mousemove 120 200 click 3
await_new_window MENU 10 "$MAIN" || fail "no menu opened"
xdotool key a
await_new_window DIALOG 10 "$MAIN $MENU" "アドレス追加" || fail "no dialog titled アドレス追加 opened"
wait_for 10 has_focus "$DIALOG" || fail "the dialog did not get the keyboard focus"
xdotool type --delay 30 'Unsaved'
xdotool key Tab
xdotool type --delay 30 'http://unsaved.example/'
xdotool key Return
wait_for 10 window_gone "$DIALOG" || fail "the dialog did not close on Enter"
# The entry is in the list once the dialog is gone (its OK adds it, then
# hides the dialog); the file does not hold it yet.
! grep -q 'unsaved.example' "$WORK/app/Address.adr" || fail "the entry was saved before the end"
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=""
wait_for 20 ended || fail "the program did not end without its X server"
code=0
wait "$APP_PID" || code=$?
APP_PID=""
grep -q 'The X11 connection broke' "$WORK/ostrel.log" || fail "not ended by the lost connection: $(cat "$WORK/ostrel.log")"
grep -q $'^Unsaved,http://unsaved.example/,,\r$' "$WORK/app/Address.adr" ||
  fail "the entry added before the X server died is not in Address.adr (exit status $code): $(xxd "$WORK/app/Address.adr" | tail -3)"
[ "$(grep -c . "$WORK/app/Address.adr")" -eq "$(($(grep -c . "$HERE/expected.adr") + 1))" ] ||
  fail "Address.adr lost entries: $(cat "$WORK/app/Address.adr")"

echo "qt e2e: $STEPS passed, 0 failed"
