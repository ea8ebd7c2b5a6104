#!/usr/bin/env bash
# Installs what building, running and testing need, where it is missing (Debian).
set -euo pipefail
need=()
# hledger and ledger are the reference tools of the export test and the benchmark.
for pkg in build-essential cmake ccache qt6-base-dev libgl-dev libgtest-dev fonts-noto-cjk xvfb xauth \
    clang libclang-rt-14-dev poppler-utils hledger ledger; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
