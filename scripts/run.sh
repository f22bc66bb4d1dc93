#!/usr/bin/env bash
# Installs what is missing (apt-get), builds Ostrel and OstrelUnReg as a
# system installation would (preset local), installs them into ~/.local
# (the programs in ~/.local/bin, the menu entry, the icon) and starts
# ~/.local/bin/Ostrel. Its entries live in ~/.local/share/Tamsarin/Address.adr
# (or $XDG_DATA_HOME/Tamsarin/), where no build or clean step reaches them.
source "$(dirname "$0")/lib.sh"
need_packages "${NATIVE_PACKAGES[@]}"
configure_preset local
cmake --build --preset local -j "$JOBS"
cmake --install "$ROOT/build-local" >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$ROOT/build-local/CMakeCache.txt")

# Earlier versions of this script kept the entries in build/bin/Address.adr:
# they are copied (never moved) to the new place the first time.
data_home=${XDG_DATA_HOME:-}
case "$data_home" in /*) ;; *) data_home=$HOME/.local/share ;; esac
old="$ROOT/build/bin/Address.adr" new="$data_home/Tamsarin/Address.adr"
if [ -s "$old" ] && [ ! -e "$new" ]; then
  mkdir -p -m 700 "$data_home/Tamsarin"
  cp -p "$old" "$new"
  echo "== copied your entries from $old to $new"
fi
echo "== starting $prefix/bin/Ostrel (entries: $new)"
exec "$prefix/bin/Ostrel"
