#!/usr/bin/env bash
# Installs what is missing (apt-get), builds Ostrel and OstrelUnReg into
# build/bin/ and starts Ostrel. Its data file is build/bin/Address.adr.
source "$(dirname "$0")/lib.sh"
need_packages "${NATIVE_PACKAGES[@]}"
[ -f "$ROOT/build/build.ninja" ] || configure_native "$ROOT/build"
cmake --build "$ROOT/build" -j "$JOBS" --target Ostrel OstrelUnReg
exec "$ROOT/build/bin/Ostrel"
