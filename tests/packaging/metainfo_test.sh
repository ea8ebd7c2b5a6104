#!/usr/bin/env bash
# The AppStream metadata: the file the build wrote, and the same template written with screenshot
# addresses, each pass appstreamcli's validation without an error or a warning (infos, such as the
# localhost.* identifier's unknown top-level domain, are allowed); the release is the project's
# version; the screenshots named are the ones in docs/screenshots/; and, beside the desktop entry it
# names, the pair passes the validation of an installed tree (which finds a launchable that names
# no desktop file).
# Usage: metainfo_test.sh SOURCE-FOLDER BUILT-METAINFO PROJECT-VERSION
set -uo pipefail
source_folder=$1
built=$2
version=$3
export LANG=C.UTF-8 LC_ALL=C.UTF-8
if ! command -v appstreamcli >/dev/null; then
  echo "appstreamcli is not installed: skipped"
  exit 77
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Validation without the network; any error or warning fails (its explanation is printed).
validate() {
  local out rc
  out="$(appstreamcli validate --no-net --pedantic --explain "$@" 2>&1)"
  rc=$?
  if [ $rc -ne 0 ] || grep -qE '^ *[EW]: ' <<<"$out"; then
    fail "appstreamcli validate $* (exit $rc):"
    echo "$out"
  fi
}

[ -r "$built" ] || { echo "FAIL: no metadata at $built"; exit 1; }
validate "$built"

# The template with screenshots, written by the same script the build uses.
template=("$source_folder"/app/*.metainfo.xml.in)
if [ ${#template[@]} -ne 1 ] || [ ! -r "${template[0]}" ]; then
  echo "FAIL: not one template in app/: ${template[*]}"
  exit 1
fi
with_screenshots="$tmp/$(basename "$built")"
cmake -DMETAINFO_TEMPLATE="${template[0]}" -DMETAINFO_OUTPUT="$with_screenshots" -DMETAINFO_VERSION="$version" \
  -DMETAINFO_SCREENSHOT_URL=https://example.org/quilmo/screenshots/ -P "$source_folder/app/metainfo.cmake" ||
  fail "app/metainfo.cmake with a screenshot address"
validate "$with_screenshots"
images="$(grep -oE '<image[^>]*>[^<]*</image>' "$with_screenshots" | sed -E 's/<[^>]*>//g')"
[ -n "$images" ] || fail "the metadata written with an address lists no screenshot"
for url in $images; do
  case $url in
    https://example.org/quilmo/screenshots/*) ;;
    *) fail "screenshot address $url is not under the address given" ;;
  esac
  [ -r "$source_folder/docs/screenshots/${url##*/}" ] || fail "screenshot ${url##*/} is not in docs/screenshots/"
done
cmake -DMETAINFO_TEMPLATE="${template[0]}" -DMETAINFO_OUTPUT="$tmp/bad.xml" -DMETAINFO_VERSION="$version" \
  -DMETAINFO_SCREENSHOT_URL=docs/screenshots -P "$source_folder/app/metainfo.cmake" >/dev/null 2>&1 &&
  fail "app/metainfo.cmake took a screenshot address that is not http(s)"

# The identifier, the file name and the release.
id="$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$built")"
[ "$(basename "$built")" = "$id.metainfo.xml" ] || fail "the file $(basename "$built") is not named by its identifier $id"
grep -q "<release version=\"$version\"" "$built" || fail "no release of version $version in $built"
grep -q '@[A-Z_]*@' "$built" && fail "$built keeps a placeholder: $(grep -o '@[A-Z_]*@' "$built" | head -n1)"

# What the validator takes as optional but software centres show: the content rating, both
# programs, the categories of the desktop entry.
grep -q '<content_rating type="oars-1.1"' "$built" || fail "no OARS content rating in $built"
for program in quilmo quilmo-cli; do
  grep -q "<binary>$program</binary>" "$built" || fail "$built does not provide the program $program"
done

# The metadata beside its desktop entry, as installed.
desktop="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$built")"
[ -r "$source_folder/app/$desktop" ] || { echo "FAIL: the launchable $desktop is not app/$desktop"; exit 1; }
categories="$(sed -n 's/^Categories=//p' "$source_folder/app/$desktop" | tr ';' '\n' | grep -v '^$')"
for category in $categories; do
  grep -q "<category>$category</category>" "$built" || fail "$built lacks the desktop entry's category $category"
done
mkdir -p "$tmp/tree/usr/share/metainfo" "$tmp/tree/usr/share/applications"
cp "$built" "$tmp/tree/usr/share/metainfo/"
cp "$source_folder/app/$desktop" "$tmp/tree/usr/share/applications/"
out="$(appstreamcli validate-tree --no-net --pedantic "$tmp/tree" 2>&1)"
rc=$?
if [ $rc -ne 0 ] || grep -qE '^ *[EW]: ' <<<"$out"; then
  fail "appstreamcli validate-tree (exit $rc):"
  echo "$out"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "metainfo: $id validates, with and without screenshots, beside $desktop"
