#!/usr/bin/env bash
# The bash completion of quilmo-cli against the program itself: the commands of "quilmo-cli
# --help" after the program's name, each command's options of its --help after the command, the
# words of --layout, --encoding and --format, and the account and category names of a small book
# in a temporary folder (a CP932 account list with CR LF line ends, one name with a space, the file
# name in capitals) after --account, --to of add and --category, quoted so that the shell reads
# them back. Each case runs twice: with bash-completion's helpers loaded, as in an installed
# system, and without them.
# Usage: completion_test.sh COMPLETION-FILE QUILMO-CLI
set -uo pipefail
completion="$(realpath "$1")"
cli="$(realpath "$2")"
helpers=/usr/share/bash-completion/bash_completion
export LANG=C.UTF-8 LC_ALL=C.UTF-8

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The book: its folder name holds a space too, and its account list is named in capitals.
book="$tmp/the book"
mkdir -p "$book"
printf '銀行A\r\nゆうちょ 通常\r\n\r\nカード\r\n' | iconv -f UTF-8 -t CP932 >"$book/口座名.DAT"
printf '収入,給料\r\n食費,米,パン\r\n日用品,洗剤\r\n' | iconv -f UTF-8 -t CP932 >"$book/menuna.dat"
printf 'x' >"$tmp/statement.csv"
printf 'x' >"$tmp/old.zip"
mkdir -p "$tmp/backups"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Prints, one a line and sorted, what the completion offers for a command line given as bash gives
# it to a completion, as its words (the last is the word being completed), run in a fresh shell from folder $dir, with
# bash-completion's helpers when $with_helpers is 1.
offered() {
  (
    cd "${dir:-$tmp}" || exit 1
    if [ "$with_helpers" = 1 ]; then
      # shellcheck disable=SC1090
      source "$helpers" || exit 1
    fi
    # shellcheck disable=SC1090
    source "$completion" || exit 1
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    # The line as typed: bash splits "--option=value" into three words, with no blanks between.
    COMP_LINE=""
    local w previous=""
    for w in "$@"; do
      if [ -n "$COMP_LINE" ] && [ "$w" != "=" ] && [ "$previous" != "=" ]; then COMP_LINE+=" "; fi
      COMP_LINE+=$w
      previous=$w
    done
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quilmo_cli quilmo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | grep -v '^$' | LC_ALL=C sort -u
  )
}

# expect "what" "expected lines" words...: the completion offers exactly the expected lines.
expect() {
  local what=$1 want got
  want="$(printf '%s' "$2" | grep -v '^$' | LC_ALL=C sort -u)"
  shift 2
  got="$(offered "$@")"
  if [ "$got" != "$want" ]; then
    fail "$what (helpers $with_helpers): offered [$(echo "$got" | paste -sd'|')], expected [$(echo "$want" | paste -sd'|')]"
  fi
}

# The commands and the options, from the program.
main_help="$("$cli" --help)" || { echo "FAIL: $cli --help"; exit 1; }
commands="$(printf '%s\n' "$main_help" | sed -n '/^コマンド:/,/^$/p' | grep -oE '^  [a-z][a-z-]*' | tr -d ' ' | sort -u)"
[ "$(echo "$commands" | wc -w)" -ge 1 ] || { echo "FAIL: no commands in quilmo-cli --help"; exit 1; }
options_of() {
  "$cli" "$1" --help | grep -oE -- '(^|[^[:alnum:]-])--?[a-z][a-z0-9-]*' | grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u
}
common="$(printf '%s\n' -d --data-dir -h --help)"

helper_modes=0
if [ -r "$helpers" ]; then helper_modes="0 1"; else echo "bash-completion is not installed: only without its helpers"; fi
for with_helpers in $helper_modes; do
  dir=$tmp
  expect "the commands" "$commands" quilmo-cli ''
  expect "the commands after -d" "$commands" quilmo-cli -d "'$book'" ''
  expect "commands beginning with ba" "$(echo "$commands" | grep '^ba')" quilmo-cli ba
  expect "the common options" "$common" quilmo-cli -
  for c in $commands; do
    opts="$(options_of "$c")" || { fail "$cli $c --help"; continue; }
    want="$(printf '%s\n%s\n' "$opts" "$common")"
    expect "the options of $c" "$want" quilmo-cli "$c" -
    expect "the options of $c after -d" "$want" quilmo-cli -d "'$book'" "$c" -
  done
  expect "the options of add with nothing typed" "$(options_of add; echo "$common")" quilmo-cli add ''

  accounts='現金
銀行A
ゆうちょ\ 通常
カード'
  expect "accounts after --account, -d with a quoted folder" "$accounts" quilmo-cli -d "'$book'" add --account ''
  expect "accounts after --account, -d with backslashes" "$accounts" quilmo-cli -d "${book// /\\ }" add --account ''
  # shellcheck disable=SC2088  # the word as typed, with its tilde
  HOME=$tmp expect "accounts after --account, -d with ~" "$accounts" quilmo-cli -d '~/the\ book' add --account ''
  expect "accounts after --account, --data-dir=" "$accounts" quilmo-cli --data-dir = "'$book'" search --account ''
  expect "accounts after --to of add" "$accounts" quilmo-cli -d "'$book'" add --account 現金 --to ''
  expect "accounts of import" "$accounts" quilmo-cli -d "'$book'" import --account ''
  expect "an account begun with a backslash" 'ゆうちょ\ 通常' quilmo-cli -d "'$book'" add --account 'ゆうちょ\ '
  expect "an account begun after a quote" 'ゆうちょ 通常' quilmo-cli -d "'$book'" add --account "'ゆう"
  expect "an account after --account=" 'ゆうちょ\ 通常' quilmo-cli -d "'$book'" add --account = 'ゆう'
  expect "categories after --category" '収入
食費
日用品' quilmo-cli -d "'$book'" add --category ''
  expect "--to of search is a month" '' quilmo-cli -d "'$book'" search --to ''
  expect "report formats" 'text
csv
json' quilmo-cli report --format ''
  expect "export formats" 'hledger
csv' quilmo-cli export --format ''
  expect "layouts" 'full
subtotal' quilmo-cli report --layout ''
  expect "encodings" 'utf-8
cp932' quilmo-cli report --encoding ''
  expect "no account list: cash only" '現金' quilmo-cli add --account ''
  expect "a folder after -d" "backups" quilmo-cli -d back
  expect "a ZIP after restore" "old.zip" quilmo-cli restore ol
  expect "a statement after import" "statement.csv" quilmo-cli import --account 現金 st
  # The default data folder is the current one.
  dir=$book
  expect "accounts of the current folder" "$accounts" quilmo-cli add --account ''
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "completion: every case passed"
