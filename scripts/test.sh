#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (no display needed): the whole suite,
# then the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (any report
# fails it), then each fuzz target for a few seconds over its seed corpus.
# Extra arguments go to ctest (e.g. -R RollForward) and skip the sanitizer and fuzz passes.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# ccache: paths relative to the checkout, so that a fresh clone (CI) reuses what an earlier
# build of the same sources compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
bash "$here/scripts/install-deps.sh" --tests
bash "$here/scripts/build.sh"
build="${QUILMO_BUILD_DIR:-$here/build}"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@")
[ $# -gt 0 ] && exit 0

echo "== the tests again under AddressSanitizer and UndefinedBehaviorSanitizer"
sanitize="${QUILMO_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
cmake -S "$here" -B "$sanitize" -DCMAKE_BUILD_TYPE=Debug -DQUILMO_SANITIZE=ON >/dev/null
cmake --build "$sanitize" -j "$(nproc)"
(cd "$sanitize" && QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
  LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$(nproc)")

echo "== fuzz targets over their seed corpora"
bash "$here/scripts/fuzz.sh" "${QUILMO_FUZZ_SECONDS:-5}"
