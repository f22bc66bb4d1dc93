#!/usr/bin/env bash
# An installed Ostrel (built as a system installation) started without a
# usable HOME never makes a data file beside itself:
#   no_home.sh PROGRAM
# - HOME unset, empty or relative, the user in the user database: the file
#   goes to that home's ~/.local/share/Tamsarin/;
# - the same without an entry in the user database: a message in Japanese,
#   exit status 1, no file anywhere.
# The user is uid 54321, run through setpriv; its user database entry is a
# passwd file of its own bind-mounted over /etc/passwd in a mount namespace
# (unshare), so the machine's own users and homes are never touched. Needs
# root and an X display in DISPLAY that accepts local clients.
set -euo pipefail
PROGRAM=$1
UID_=54321
WORK=$(mktemp -d)
chmod 755 "$WORK"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
beside=$(dirname "$PROGRAM")/Address.adr
[ ! -e "$beside" ] || fail "$beside is there before the test"
getent passwd "$UID_" >/dev/null && fail "uid $UID_ has an entry in this machine's user database"

# run_as PASSWD_LINE HOME_SETTING: PROGRAM as the user; the passwd line (or
# none) is the user's entry; HOME_SETTING is unset, or HOME=VALUE.
# Prints the program's exit status; its output goes to $WORK/log.
run_as() {
  local entry=$1 home=$2
  cp /etc/passwd "$WORK/passwd"
  [ -n "$entry" ] && echo "$entry" >>"$WORK/passwd"
  local env=(DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=ja_JP.UTF-8 XDG_RUNTIME_DIR="$WORK/run")
  [ "$home" = unset ] || env+=("$home")
  mkdir -p "$WORK/run" && chown "$UID_" "$WORK/run" && chmod 700 "$WORK/run"
  # The program runs in the background inside the namespace; its window is
  # awaited and answered from outside, through the shared X server.
  unshare --mount --propagation private bash -c '
    mount --bind "$1" /etc/passwd
    shift
    exec env -i "$@"' _ "$WORK/passwd" "${env[@]}" \
    setpriv --reuid="$UID_" --regid="$UID_" --clear-groups "$PROGRAM" >"$WORK/log" 2>&1 &
  local pid=$! window="" code=0
  # unshare forks nothing here: the program keeps this pid through the execs.
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || { wait "$pid" || true; fail "no window ($home): $(cat "$WORK/log")"; }
  # The message is written before its box is shown.
  if grep -q 'ホームフォルダー' "$WORK/log"; then
    # The box: Return once it has the keyboard focus.
    for _ in $(seq 100); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break; sleep 0.1; done
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] || fail "the message box did not get the focus ($home)"
    xdotool key Return
  else
    kill -TERM "$pid"    # the main window: ended as at a log-out, which saves
  fi
  # A box the close shows (a settings or save failure) would keep it open.
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    import -window root "$WORK/stuck.png" 2>/dev/null || true
    kill -9 "$pid"
    wait "$pid" || true
    fail "the program did not end ($home): a box is open: $(cat "$WORK/log")"
  fi
  wait "$pid" || code=$?
  echo "$code"
}

for home in unset HOME= HOME=relative/home; do
  pwhome="$WORK/pwhome"
  rm -rf "$pwhome" && mkdir -p "$pwhome" && chown "$UID_" "$pwhome"
  code=$(run_as "tester:x:$UID_:$UID_::$pwhome:/bin/sh" "$home") || exit 1
  [ "$code" -eq 0 ] || fail "with a user entry and $home: exit status $code: $(cat "$WORK/log")"
  [ -f "$pwhome/.local/share/Tamsarin/Address.adr" ] ||
    fail "with a user entry and $home: no file in the user database's home: $(cat "$WORK/log")"
  [ -f "$pwhome/.config/Tamsarin.ini" ] || fail "with a user entry and $home: the settings went elsewhere"
  [ ! -e "$beside" ] || fail "with a user entry and $home: $beside was created"
  echo "$home, user entry with home $pwhome: used its .local/share/Tamsarin/Address.adr and .config/Tamsarin.ini"

  rm -rf "$pwhome" && mkdir -p "$pwhome"
  code=$(run_as "" "$home") || exit 1
  [ "$code" -eq 1 ] || fail "with no user entry and $home: exit status $code, expected 1"
  grep -q 'ホームフォルダーがわからないため、アドレスファイルの場所を決められません。' "$WORK/log" ||
    fail "with no user entry and $home: no message: $(cat "$WORK/log")"
  [ ! -e "$beside" ] || fail "with no user entry and $home: $beside was created"
  [ -z "$(ls -A "$pwhome")" ] || fail "with no user entry and $home: files were made"
  echo "$home, no user entry: told, exit status 1, no file"
done
echo "no_home: passed"
