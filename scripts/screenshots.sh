#!/usr/bin/env bash
# Remakes the pictures of the README and the AppStream metadata: docs/screenshots/main-window.png
# and docs/screenshots/year-charts.png.
#
# It writes a generated book of two years and four accounts that ends in this month (so that the
# main window, which opens on today's month, shows a month full of lines), starts the real program
# on it under a virtual X server, takes a picture of the main window, opens the year charts through
# the program's own menu by keyboard ("表示(&V)" → "年間グラフ(&Y)": Alt+V, then Y) and takes a
# picture of that window. Each picture is of the window alone. The program's settings and its
# automatic backup go to a temporary home, so the user's own are left alone.
#
# Usage: scripts/screenshots.sh [build-dir]   (default: $QUILMO_BUILD_DIR or build/; it needs the
#        programs built there: bash scripts/build.sh quilmo)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${QUILMO_BUILD_DIR:-$here/build}}" && pwd)"
out="$here/docs/screenshots"

# What it needs, installed where missing (Debian), as scripts/install-deps.sh does.
packages=(xvfb xauth xdotool imagemagick optipng fonts-noto-cjk python3)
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
if [ ! -x "$build/quilmo" ]; then
  echo "screenshots.sh: no program at $build/quilmo (build it: bash scripts/build.sh quilmo)" >&2
  exit 2
fi

work="$(mktemp -d)"
xvfb_pid=""
quilmo_pid=""
cleanup() {
  [ -n "$quilmo_pid" ] && kill "$quilmo_pid" 2>/dev/null && wait "$quilmo_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The book: 家計簿 is the folder name the title bar shows. Two years up to today, cash and
# three accounts, about 15 lines an account-month; a fixed seed gives the same lines each time.
book="$work/家計簿"
python3 "$here/bench/generate_book.py" --out "$book" --years 2 --accounts 4 --per-month 60 --seed 7 \
  --end "$(date +%Y-%m)" --last-day "$(date +%-d)"

# A virtual screen of its own (the first free display number), without a window manager: the
# windows have no frames, and a picture of a window is its content.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshots.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LANG=C.UTF-8
mkdir -p "$HOME"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$build/quilmo" "$book" >"$work/quilmo.log" 2>&1 &
quilmo_pid=$!

# Waits (up to 30 seconds) for a shown window whose title matches $1 and prints its id.
window() {
  local id
  for _ in $(seq 150); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$quilmo_pid" 2>/dev/null || { echo "screenshots.sh: the program ended" >&2; cat "$work/quilmo.log" >&2; return 1; }
    sleep 0.2
  done
  echo "screenshots.sh: no window named $1 appeared" >&2
  cat "$work/quilmo.log" >&2
  return 1
}

# A picture of one window, made smaller without loss.
shoot() {
  import -window "$1" "$2"
  optipng -quiet -o2 -strip all "$2"
  echo "wrote $2 ($(identify -format '%wx%h' "$2"), $(stat -c %s "$2") bytes)"
}

mkdir -p "$out"
main="$(window '^QUILMO Ver 1\.5 - ')"
sleep 2  # the first frame and the fonts' glyphs
# The entry panel as when a line is being written: the category 食費 (the second of the menu)
# picked from its list, which fills the product list below it. The list is opened with a click and
# the category chosen by keyboard.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 148 88 click 1
sleep 0.5
xdotool key Down Return
sleep 0.5
shoot "$main" "$out/main-window.png"

# The year charts through the menu, as a user would open them by keyboard.
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+v
sleep 0.5
xdotool key y
year="$(window '^年間グラフ$')"
sleep 2  # the charts read the months on a second thread, then draw
shoot "$year" "$out/year-charts.png"
