#!/usr/bin/env bash
# The portable test suites (core, handlers, fuzz corpus, reliability) built
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer, leaks
# checked. Any report fails the phase.
source "$(dirname "$0")/../lib.sh"
need_packages "${SANITIZE_PACKAGES[@]}"
configure_sanitize "$ROOT/build-sanitize"
cmake --build "$ROOT/build-sanitize" -j "$JOBS" --target ostrel_tests ostrel_fuzz_corpus_tests ostrel_reliability_tests
cd "$ROOT/build-sanitize"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure -j "$JOBS"
