#!/usr/bin/env bash
# Installs what building and running need, where it is missing (Debian).
# Usage: scripts/install-deps.sh [--tests]
#   --tests  also what the tests need: the display-less window tests, the sanitizer and fuzz
#            passes (clang), the PDF check of printing, hledger and ledger (the reference tools of
#            the export test and the benchmark), the desktop-file validator, valgrind and
#            strace for the benchmark's instruction and folder-listing counts, the AppStream
#            validator, man and bash-completion for the packaging tests, Debian's chromium with its
#            driver and python3-selenium for the phone page's browser test (scripts/screenshots.sh
#            installs the screenshot tools it needs itself).
set -euo pipefail
packages=(build-essential cmake ccache qt6-base-dev qt6-charts-dev qt6-svg-dev libgl-dev libgtest-dev fonts-noto-cjk libarchive-dev qt6-translations-l10n libofx-dev pkg-config qt6-httpserver-dev qt6-websockets-dev libqrencode-dev)
if [ "${1:-}" = "--tests" ]; then
  packages+=(xvfb xauth clang libclang-rt-14-dev poppler-utils hledger ledger desktop-file-utils valgrind strace appstream bash-completion man-db python3 chromium chromium-driver python3-selenium)
fi
need=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
