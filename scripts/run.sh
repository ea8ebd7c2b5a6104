#!/usr/bin/env bash
# Installs what is missing, builds, seeds a starter book in the data folder when it has none,
# and starts the program on that folder.
# Usage: scripts/run.sh [data-folder]   (default: ~/quilmo-data)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
data="${1:-$HOME/quilmo-data}"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
build="${QUILMO_BUILD_DIR:-$here/build}"
mkdir -p "$data"
"$build/quilmo" --seed-starter "$data"
exec "$build/quilmo" "$data"
