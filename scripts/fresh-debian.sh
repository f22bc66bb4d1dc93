#!/usr/bin/env bash
# The README's two set-up commands on a freshly installed Debian bookworm:
# debootstraps a Debian root, copies this repository and ../shared into the
# home of an ordinary user with sudo rights (as the Debian installer makes
# the first user when no root password is given), and runs, inside the
# root, through unshare and chroot:
#   ./scripts/test.sh
#   ./scripts/run.sh   (under an Xvfb of its own: it builds, installs into
#                       ~/.local and starts ~/.local/bin/Ostrel; the window
#                       is awaited, then the program is ended with SIGTERM,
#                       which saves, and its data file is checked)
# Needs root (debootstrap, chroot) and the network (the Debian mirror of
# this machine's apt sources).
#   scripts/fresh-debian.sh [DIR]
# DIR (default /var/tmp/ostrel-fresh-debian) keeps the untouched
# debootstrap result in DIR/base, so a later run skips the download; every
# run starts from a new copy of it in DIR/root. Its log: DIR/run.log.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SHARED=$(cd "$ROOT/../shared" 2>/dev/null && pwd || true)
DIR=${1:-/var/tmp/ostrel-fresh-debian}
BASE=$DIR/base FRESH=$DIR/root
# The parallel jobs of the builds inside (the scripts default to every core).
JOBS=${JOBS:-4}
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian.sh needs root (debootstrap, chroot)"; exit 1; }
command -v debootstrap >/dev/null || { echo "fresh-debian.sh needs debootstrap (apt-get install debootstrap)"; exit 1; }
[ -n "$SHARED" ] || { echo "no ../shared beside the repository"; exit 1; }

# The first Debian mirror of this machine's apt sources (deb822 or one-line form).
mirror() {
  local url
  url=$(sed -n 's/^URIs:[[:space:]]*\(http[^[:space:]]*\/debian\)\/\?$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
  [ -n "$url" ] || url=$(sed -n 's/^deb[[:space:]]\+\(http[^[:space:]]*\/debian\)\/\?[[:space:]].*/\1/p' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -1)
  echo "${url:-http://deb.debian.org/debian}"
}

mkdir -p "$DIR"
if [ ! -e "$BASE/.debootstrap-done" ]; then
  rm -rf "$BASE"
  echo "== debootstrap bookworm from $(mirror) into $BASE"
  # The standard system of a fresh installation, plus sudo for its first user.
  debootstrap --include=sudo,ca-certificates bookworm "$BASE" "$(mirror)"
  touch "$BASE/.debootstrap-done"
fi

echo "== a fresh copy of the root in $FRESH"
rm -rf "$FRESH"
cp -a "$BASE" "$FRESH"
cp /etc/resolv.conf "$FRESH/etc/resolv.conf"
# The installer names the machine in /etc/hosts (sudo looks it up); the root
# shares this machine's host name.
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$FRESH/etc/hosts"
chroot "$FRESH" useradd -m -s /bin/bash user
echo 'user ALL=(ALL) NOPASSWD:ALL' >"$FRESH/etc/sudoers.d/user"
chmod 440 "$FRESH/etc/sudoers.d/user"
# The repository as a clone holds it: the tracked files and the ones not yet
# committed, no build folders.
mkdir -p "$FRESH/home/user/ostrel"
git -C "$ROOT" ls-files -z --cached --others --exclude-standard |
  tar -C "$ROOT" --null -T - -cf - | tar -C "$FRESH/home/user/ostrel" -xf -
cp -a "$SHARED" "$FRESH/home/user/shared"
chroot "$FRESH" chown -R user:user /home/user

# What the user types, then the start of the installed program under Xvfb.
cat >"$FRESH/home/user/steps.sh" <<'EOF'
set -euo pipefail
cd ~/ostrel
echo "== ./scripts/test.sh"
./scripts/test.sh
echo "== ./scripts/run.sh, on a display of its own"
Xvfb :7 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:7
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
./scripts/run.sh >run.log 2>&1 &
run=$!
# The program's window (run.sh ends by becoming ~/.local/bin/Ostrel).
shown=no
for _ in $(seq 1800); do
  if ! kill -0 "$run" 2>/dev/null; then break; fi
  if [ "$(cat /proc/$run/comm 2>/dev/null)" = Ostrel ] && xdotool search --onlyvisible --pid "$run" >/dev/null 2>&1; then
    shown=yes; break
  fi
  sleep 0.5
done
cat run.log
if [ "$shown" != yes ]; then echo "FAIL: ./scripts/run.sh showed no window of ~/.local/bin/Ostrel"; exit 1; fi
echo "== the window of $(readlink /proc/$run/exe) is shown; SIGTERM ends it, which saves"
kill -TERM "$run"
code=0; wait "$run" || code=$?
kill "$xvfb" 2>/dev/null || true
[ "$code" -eq 0 ] || { echo "FAIL: Ostrel ended with status $code"; exit 1; }
test -f ~/.local/share/Tamsarin/Address.adr || { echo "FAIL: no ~/.local/share/Tamsarin/Address.adr"; exit 1; }
test ! -e ~/.local/bin/Address.adr || { echo "FAIL: a data file beside the installed program"; exit 1; }
echo "== run.sh: built, installed, started; the entries are in ~/.local/share/Tamsarin/Address.adr"
echo "== fresh Debian: both commands passed"
EOF

echo "== the README's commands inside the fresh root (log: $DIR/run.log)"
export FRESH JOBS
unshare --mount --pid --fork --propagation private bash -c '
  set -e
  # The root a mount point of its own, as / is on an installed system (a
  # mount namespace inside, as the package check makes, needs that).
  mount --bind "$FRESH" "$FRESH"
  mount --rbind /dev "$FRESH/dev"
  mount -t proc proc "$FRESH/proc"
  mount -t sysfs sys "$FRESH/sys"
  mount -t tmpfs tmpfs "$FRESH/tmp"
  exec chroot "$FRESH" /usr/bin/env -i TERM=dumb PATH=/usr/local/bin:/usr/bin:/bin JOBS="$JOBS" \
    /bin/su - user -w JOBS -c "bash ~/steps.sh"
' 2>&1 | tee "$DIR/run.log"
exit "${PIPESTATUS[0]}"
