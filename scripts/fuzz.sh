#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each over its seed corpus.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 10; the test command uses a few seconds,
# a long run is e.g. `bash scripts/fuzz.sh 1800`). New inputs a run finds are kept in
# build-fuzz/corpus/<target>, never in the repository's seed corpus.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
build="${QUILMO_FUZZ_BUILD_DIR:-$here/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G "Unix Makefiles" -DQUILMO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
status=0
for target in fieldreader numbers cp932 menu accounts recurring totals search backup statement statement_fields ofx; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  echo "== fuzz_$target for ${seconds}s"
  if ! (cd "$build" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0" \
        "./fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        "$work" "$here/fuzz/corpus/$target" 2>"$build/fuzz_$target.log"); then
    tail -40 "$build/fuzz_$target.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/fuzz_$target.log" || true
done
exit $status
