#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests), seeds a starter book in the data
# folder when it has none, and starts the program on that folder.
# Usage: scripts/run.sh [data-folder]   (default: ~/quilmo-data)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
data="${1:-$HOME/quilmo-data}"
build="${QUILMO_BUILD_DIR:-$here/build}"
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The window program, and the command-line program where this version has one.
# The list of targets is read whole first: grep -q straight on the pipe would stop reading at the
# first match, make would then complain of a broken pipe, and under pipefail the check would fail.
targets=(quilmo)
known="$(cmake --build "$build" --target help)"
if grep -qE '^\.\.\. quilmo-cli( |$)' <<<"$known"; then targets+=(quilmo-cli); fi
bash "$here/scripts/build.sh" "${targets[@]}"
mkdir -p "$data"
"$build/quilmo" --seed-starter "$data"
exec "$build/quilmo" "$data"
