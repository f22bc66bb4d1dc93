#!/usr/bin/env bash
# The portable test suites (core, handlers, fuzz corpus, reliability) built
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer, leaks
# checked (preset sanitize). Any report fails the phase.
source "$(dirname "$0")/../lib.sh"
need_packages "${SANITIZE_PACKAGES[@]}"
configure_preset sanitize
cmake --build --preset sanitize -j "$JOBS" --target ostrel_tests ostrel_fuzz_corpus_tests ostrel_reliability_tests
ctest --preset sanitize -j "$JOBS"
