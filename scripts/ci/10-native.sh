#!/usr/bin/env bash
# The native build: core, handlers, the Qt frontend and their tests
# (preset native, in build/).
source "$(dirname "$0")/../lib.sh"
need_packages "${NATIVE_PACKAGES[@]}"
configure_preset native
cmake --build --preset native -j "$JOBS"
ctest --preset native -j "$JOBS"
