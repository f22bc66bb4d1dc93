#!/usr/bin/env bash
# The Qt programs end to end on a bare X server, with real input events.
source "$(dirname "$0")/../lib.sh"
need_packages xvfb xauth x11-utils xdotool imagemagick
[ -f "$ROOT/build/build.ninja" ] || configure_preset native
cmake --build --preset native -j "$JOBS" --target Ostrel OstrelUnReg
bash "$ROOT/tests/gui/qt/e2e/run_e2e.sh" "$ROOT/build/bin" "$ROOT/build/e2e-shots"
