#!/usr/bin/env bash
# Makes every package into build-packages/, each from a release build of
# its own (CMakePresets.json):
#   ostrel_VERSION_ARCH.deb            preset deb: the system installation
#   ostrel-VERSION-linux-ARCH.tar.gz   preset portable: one folder, Address.adr beside the program
#   ostrel-VERSION-windows-x64.zip     preset win32-release: Ostrel.exe, OstrelUnReg.exe, read-me
#
#   ./scripts/package.sh                all three
#   ./scripts/package.sh deb portable   only those
source "$(dirname "$0")/lib.sh"
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(deb portable win32-release)
need_packages "${PACKAGE_PACKAGES[@]}"
OUT="$ROOT/build-packages"
mkdir -p "$OUT"
for preset in "${presets[@]}"; do
  echo "== package: $preset"
  configure_preset "$preset"
  cmake --build --preset "$preset" -j "$JOBS" >/dev/null
  cpack --preset "$preset" | grep 'package: ' || { echo "cpack --preset $preset failed"; exit 1; }
done
echo "== in $OUT:"
ls -l "$OUT" | grep -E '\.(deb|tar\.gz|zip)$'
