#!/usr/bin/env bash
# The manual pages: each renders with man and groff without a warning, and they stay in step with
# the programs. Every command that "quilmo-cli --help" lists has its section under COMMANDS of
# quilmo-cli(1), and every option of that command's --help is in its section; the options every
# command takes (-d, --data-dir, -h, --help) are under OPTIONS; the exit codes 0, 1 and 2 under
# EXIT STATUS. Every option that app/main.cpp reads is under OPTIONS of quilmo(1).
# Usage: man_test.sh MAN-FOLDER QUILMO-CLI APP-MAIN-CPP
set -uo pipefail
man_folder=$1
cli=$2
main_cpp=$3
export LANG=C.UTF-8 LC_ALL=C.UTF-8

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for page in "$man_folder/quilmo.1" "$man_folder/quilmo-cli.1"; do
  [ -r "$page" ] || { fail "no page $page"; continue; }
  warnings="$(MANWIDTH=80 man -l --warnings -E UTF-8 "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man warns about $page: $warnings"
  warnings="$(groff -man -ww -z -Tutf8 -K utf8 "$page" 2>&1)"
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
done

# A page as text: wide and without hyphenation, so that no option is broken across lines.
rendered() {
  MANWIDTH=250 MANROFFOPT='-rHY=0' man -l -E UTF-8 "$1" 2>/dev/null
}
# The lines of a section (a heading at the margin) or a subsection (three spaces in) of a page's
# text, from the heading to the next heading of the same kind or above.
section() {
  awk -v name="$2" '
    /^[^ ]/ { inside = ($0 ~ "^" name "( |$)") ; next }
    inside { print }' <<<"$1"
}
subsection() {
  awk -v name="$2" '
    /^[^ ]/ || /^   [^ ]/ { inside = ($0 ~ "^   " name "( |$)") ; if (inside) print; next }
    inside { print }' <<<"$1"
}
# Whether a text holds an option as a word of its own (not as part of a longer option).
holds_option() {
  grep -qE -- "(^|[^[:alnum:]-])$2([^[:alnum:]-]|\$)" <<<"$1"
}

cli_page="$(rendered "$man_folder/quilmo-cli.1")"
[ -n "$cli_page" ] || fail "quilmo-cli.1 renders empty"
main_help="$("$cli" --help)" || fail "$cli --help"
commands="$(printf '%s\n' "$main_help" | sed -n '/^コマンド:/,/^$/p' | grep -oE '^  [a-z][a-z-]*' | tr -d ' ' | sort -u)"
[ -n "$commands" ] || fail "no commands found in quilmo-cli --help"
commands_section="$(section "$cli_page" COMMANDS)"
for c in $commands; do
  text="$(subsection "$commands_section" "$c")"
  if [ -z "$text" ]; then
    fail "quilmo-cli.1 has no section for the command $c"
    continue
  fi
  help="$("$cli" "$c" --help)" || { fail "$cli $c --help"; continue; }
  options="$(grep -oE -- '(^|[^[:alnum:]-])--?[a-z][a-z0-9-]*' <<<"$help" | grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u)"
  [ -n "$options" ] || fail "no options found in quilmo-cli $c --help"
  for o in $options; do
    case $o in -d | --data-dir | -h | --help) continue ;; esac
    holds_option "$text" "$o" || fail "quilmo-cli.1: the section of $c does not name its option $o"
  done
done
options_section="$(section "$cli_page" OPTIONS)"
for o in -d --data-dir -h --help; do
  holds_option "$(grep -oE -- '(^|[^[:alnum:]-])--?[a-z][a-z0-9-]*' <<<"$main_help")" "$o" ||
    fail "quilmo-cli --help no longer lists $o"
  holds_option "$options_section" "$o" || fail "quilmo-cli.1: OPTIONS does not name $o"
done
exit_section="$(section "$cli_page" "EXIT STATUS")"
for code in 0 1 2; do
  grep -qE "^ +$code( |\$)" <<<"$exit_section" || fail "quilmo-cli.1: EXIT STATUS does not describe $code"
done

quilmo_page="$(rendered "$man_folder/quilmo.1")"
quilmo_options="$(section "$quilmo_page" OPTIONS)"
program_options="$(grep -oE 'QStringLiteral\("--?[a-z][a-z0-9-]*"\)' "$main_cpp" | grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u)"
[ -n "$program_options" ] || fail "no options found in $main_cpp"
for o in $program_options; do
  holds_option "$quilmo_options" "$o" || fail "quilmo.1: OPTIONS does not name $o, which app/main.cpp reads"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "manual pages: $(wc -w <<<"$commands") commands and their options, $(wc -w <<<"$program_options") window program options, no warnings"
