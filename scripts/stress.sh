#!/usr/bin/env bash
# The test suite's run of several programs on one book, longer: more entries a loop, more loops.
# Usage: scripts/stress.sh [ENTRIES-PER-LOOP] [ENTRY-LOOPS] [IMPORT-LOOPS]   (default 150, 4, 3)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" quilmo-cli >/dev/null
exec bash "$here/tests/concurrency/stress.sh" "${QUILMO_BUILD_DIR:-$here/build}/quilmo-cli" "${1:-150}" "${2:-4}" "${3:-3}"
