#!/usr/bin/env bash
# Configures and builds into build/ (or $QUILMO_BUILD_DIR).
# Usage: scripts/build.sh [target...]   (no target: everything, the tests included)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# ccache: paths relative to the checkout, so that a fresh clone (CI) reuses what an earlier
# build of the same sources compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
build="${QUILMO_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
