#!/usr/bin/env bash
# The native build: core, handlers, the Qt frontend and their tests.
source "$(dirname "$0")/../lib.sh"
need_packages "${NATIVE_PACKAGES[@]}"
configure_native "$ROOT/build"
cmake --build "$ROOT/build" -j "$JOBS"
cd "$ROOT/build"
QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME= ctest --output-on-failure -j "$JOBS"
