#!/usr/bin/env bash
# What `cmake --install` puts into a prefix (the Debian package is made from the same rules): the
# programs, the desktop entry and its icon, the AppStream metadata, both manual pages and the bash
# completion, each where a Debian system looks for it; the installed metadata and desktop entry
# pass appstreamcli's validation of the tree together, the installed pages are read by man, and the
# installed completion, loaded as bash-completion loads it (by the program's name), completes the
# installed program's commands.
# Usage: install_test.sh BUILD-FOLDER SOURCE-FOLDER
set -uo pipefail
build=$1
source_folder=$2
export LANG=C.UTF-8 LC_ALL=C.UTF-8

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  echo "FAIL: cmake --install $build"
  cat "$prefix.log"
  rm -f "$prefix.log"
  exit 1
fi
rm -f "$prefix.log"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for f in bin/quilmo bin/quilmo-cli; do
  [ -x "$prefix/$f" ] || fail "no program $f"
done
for f in share/applications/quilmo.desktop share/icons/hicolor/scalable/apps/quilmo.svg \
  share/metainfo/localhost.quilmo.Quilmo.metainfo.xml share/man/man1/quilmo.1 share/man/man1/quilmo-cli.1 \
  share/bash-completion/completions/quilmo-cli; do
  [ -f "$prefix/$f" ] || fail "no $f"
done
cmp -s "$prefix/share/man/man1/quilmo-cli.1" "$source_folder/man/quilmo-cli.1" || fail "the installed quilmo-cli.1 is not man/quilmo-cli.1"
cmp -s "$prefix/share/bash-completion/completions/quilmo-cli" "$source_folder/completion/quilmo-cli.bash" ||
  fail "the installed completion is not completion/quilmo-cli.bash"

# The pages as man finds them by name in the installed tree.
for page in quilmo quilmo-cli; do
  MANPATH="$prefix/share/man" MANWIDTH=80 man -E UTF-8 "$page" 2>/dev/null | grep -q "^NAME" ||
    fail "man does not find $page under $prefix/share/man"
done

if command -v appstreamcli >/dev/null; then
  out="$(appstreamcli validate-tree --no-net "$prefix" 2>&1)"
  rc=$?
  if [ $rc -ne 0 ] || grep -qE '^ *[EW]: ' <<<"$out"; then
    fail "appstreamcli validate-tree of the installed files (exit $rc):"
    echo "$out"
  fi
else
  echo "appstreamcli is not installed: the installed tree is not validated"
fi

# The installed completion, loaded as bash-completion loads it, offers the installed program's
# commands.
got="$(
  cd "$prefix" || exit 1
  # shellcheck disable=SC1091
  [ -r /usr/share/bash-completion/bash_completion ] && source /usr/share/bash-completion/bash_completion
  # shellcheck disable=SC1091
  source "$prefix/share/bash-completion/completions/quilmo-cli"
  [ "$(complete -p quilmo-cli 2>/dev/null)" = "complete -F _quilmo_cli quilmo-cli" ] || echo "not registered for quilmo-cli"
  COMP_WORDS=(quilmo-cli '') COMP_CWORD=1 COMP_LINE='quilmo-cli ' COMP_POINT=11
  _quilmo_cli quilmo-cli '' quilmo-cli
  printf '%s\n' "${COMPREPLY[@]}" | sort
)"
want="$("$prefix/bin/quilmo-cli" --help | sed -n '/^コマンド:/,/^$/p' | grep -oE '^  [a-z][a-z-]*' | tr -d ' ' | sort -u)"
if [ -z "$want" ] || [ "$got" != "$want" ]; then
  fail "the installed completion offers [$(echo "$got" | paste -sd' ')], the program's commands are [$(echo "$want" | paste -sd' ')]"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install: programs, desktop entry, icon, metadata, manual pages and completion in place under a prefix"
