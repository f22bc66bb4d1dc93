#!/usr/bin/env bash
# The speed suite once at 1,000 entries, in the native build: proves that it
# still builds and runs and that every operation and its floor convert the
# same content (the suite checks that before timing anything). The figures
# of a run this small mean nothing; nothing here judges them.
source "$(dirname "$0")/../lib.sh"
BIN="$ROOT/build/bin"
DATA="$ROOT/build/bench-smoke"
mkdir -p "$DATA"
"$BIN/ostrel_bench_gen" "$DATA" 1000 >/dev/null
if ! "$BIN/ostrel_bench" --sizes=1000 --data-dir="$DATA" >"$DATA/bench.log" 2>&1; then
  cat "$DATA/bench.log"
  exit 1
fi
"$BIN/ostrel_bench_memory" "$DATA"/Address-v*-1000.adr >/dev/null
echo "bench smoke run: ok"
