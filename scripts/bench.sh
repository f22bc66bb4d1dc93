#!/usr/bin/env bash
# The speed and memory suite (never part of the tests): builds build-bench/
# (optimised, with debug information for profilers), writes the benchmark's
# Address.adr files once (deterministic, 1,000 to 1,000,000 entries), runs
# every operation beside its floor at every size, then measures the peak
# memory of a process holding each list.
#
# Then, unless --no-qt, the Qt frontend with 100,000 and 1,000,000 entries
# under the offscreen platform: start-up to the shown window beside the load
# alone, header clicks beside the list's own sort, the close (in the window
# and from Exit to the process gone) beside the save alone, and the peak
# memory the entries add to the program beside their texts (QTest results).
#
#   ./scripts/bench.sh                 all sizes (about ten minutes)
#   ./scripts/bench.sh --quick         up to 100,000 entries, no Qt
#   ./scripts/bench.sh --no-qt         all sizes, no Qt
#   ./scripts/bench.sh [...] -- FLAGS  FLAGS go to the Google Benchmark binary,
#                                      e.g. --benchmark_filter=click
source "$(dirname "$0")/lib.sh"
sizes=1000,10000,100000,1000000
qt=ON
bench_flags=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) sizes=1000,10000,100000; qt=OFF ;;
    --no-qt) qt=OFF ;;
    --) shift; bench_flags=("$@"); break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

need_packages g++ cmake ninja-build pkg-config libbenchmark-dev
targets=(ostrel_bench ostrel_bench_gen ostrel_bench_memory)
if [ "$qt" = ON ]; then
  need_packages "${QT_BUILD_PACKAGES[@]}"
  targets+=(ostrel_qt_bench)
fi
frontend=none; [ "$qt" = ON ] && frontend=qt
BUILD="$ROOT/build-bench"
cmake -S "$ROOT" --preset bench -DOSTREL_FRONTEND=$frontend >/dev/null
cmake --build --preset bench -j "$JOBS" --target "${targets[@]}" >/dev/null
DATA="$BUILD/data"
mkdir -p "$DATA"
echo "== data files (generated once, in $DATA)"
"$BUILD/bin/ostrel_bench_gen" "$DATA" ${sizes//,/ } >/dev/null

echo "== speed: each operation beside its floor"
"$BUILD/bin/ostrel_bench" --sizes="$sizes" --data-dir="$DATA" "${bench_flags[@]}"

echo
echo "== memory: peak of a process holding the list, against its texts in UTF-16"
printf "%9s %6s %12s %14s %10s %12s %12s\n" entries shape "texts MiB" "peak RSS MiB" "peak/texts" "held heap MiB" "heap/texts"
for n in ${sizes//,/ }; do
  for shape in "" .short; do
    file=$(ls "$DATA"/Address-v*-"$n$shape".adr | tail -n 1)
    "$BUILD/bin/ostrel_bench_memory" "$file" | awk -v shape="${shape#.}" '
      { v[$1] = $2 }
      END { printf "%9d %6s %12.2f %14.2f %9.2fx %12.2f %11.2fx\n", v["entries"], shape == "" ? "typ" : shape,
            v["texts_utf16_mib"], v["peak_rss_mib"], v["peak_ratio"], v["heap_holding_mib"], v["heap_ratio"] }'
  done
done
echo "(target at 100,000 entries: peak within 2.2x of the texts; the peak includes the empty"
echo " program's own $("$BUILD/bin/ostrel_bench_memory" "$(ls "$DATA"/Address-v*-1000.adr | tail -n 1)" | awk '$1=="empty_process_peak_mib"{print $2}') MiB)"

if [ "$qt" = ON ]; then
  echo
  echo "== Qt frontend, offscreen: median wall time of each step (QTest benchmark results)"
  QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME= "$BUILD/bin/ostrel_qt_bench" -- "$DATA" 2>&1 |
    grep -E '^(RESULT|     |FAIL|Totals|SUMMARY)' | sed -e 's/^RESULT : ostrel::bench::QtBench::/  /' -e 's/^SUMMARY : /  = /'
fi
