#!/usr/bin/env bash
# Every fuzz target for a bounded time (12 s each, about a minute in all),
# from the committed inputs, with AddressSanitizer and UBSan. Uses the
# build of 40-sanitizers.sh.
source "$(dirname "$0")/../lib.sh"
need_packages "${SANITIZE_PACKAGES[@]}"
configure_preset sanitize
cmake --build --preset sanitize -j "$JOBS" --target ostrel_fuzzers
"$ROOT/tests/fuzz/run.sh" "$ROOT/build-sanitize" "${OSTREL_FUZZ_SECONDS:-12}"
