#!/usr/bin/env bash
# Runs every fuzz target for a bounded time and prints how many inputs each
# one tried. Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
# BUILD_DIR must hold the fuzz_<target> binaries (OSTREL_FUZZ=ON, clang).
#
# Each target starts from its committed inputs in tests/fuzz/corpus/<target>/
# and keeps what it learns in BUILD_DIR/fuzz-work/<target>/ (never in the
# source tree). An input that breaks a property is saved as
# BUILD_DIR/fuzz-artifacts/<target>-crash-*; after fixing the fault, copy it
# into tests/fuzz/corpus/<target>/ so the corpus test keeps it fixed.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SECONDS_PER_TARGET=${2:-12}
HERE=$(cd "$(dirname "$0")" && pwd)

# name and largest input in bytes
TARGETS=(
  "address_reader 8192"
  "address_roundtrip 2048"
  "bookmark_import 8192"
  "netscape_export 2048"
  "opera_export 2048"
  "utf8_encoder 4096"
)

mkdir -p "$BUILD/fuzz-artifacts"
# Leaks are checked; a single allocation over 256 MB counts as unbounded memory.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
report=()
for entry in "${TARGETS[@]}"; do
  read -r name max_len <<<"$entry"
  work="$BUILD/fuzz-work/$name"
  mkdir -p "$work"
  log="$BUILD/fuzz-work/$name.log"
  status=0
  "$BUILD/bin/fuzz_$name" -max_total_time="$SECONDS_PER_TARGET" -max_len="$max_len" -len_control=20 \
    -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 \
    -artifact_prefix="$BUILD/fuzz-artifacts/$name-" "$work" "$HERE/corpus/$name" >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "== fuzz_$name FAILED (exit $status); the last lines of $log:"
    tail -n 40 "$log"
    ls "$BUILD/fuzz-artifacts/$name-"* 2>/dev/null || true
  fi
  report+=("$(printf '%-20s %12s executions in %ss%s' "$name" "${execs:-?}" "$SECONDS_PER_TARGET" \
    "$([ "$status" -ne 0 ] && echo ', FAILED')")")
done
echo "== fuzz runs"
printf '%s\n' "${report[@]}"
exit "$failed"
