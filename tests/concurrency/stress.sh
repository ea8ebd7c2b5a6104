#!/usr/bin/env bash
# Several programs on one book at once: entry loops into one month of 現金, import loops into
# 普通預金 and check --repair runs, all started together against the same data folder. Afterwards
# every entry and every statement line whose command said it succeeded (exit 0) must be in the
# book exactly once, nothing else may be, and `quilmo-cli check` must find nothing wrong.
#
# Usage: stress.sh QUILMO-CLI [ENTRIES-PER-LOOP] [ENTRY-LOOPS] [IMPORT-LOOPS]
#        (defaults 12, 3, 2: the short run of the test suite; scripts/stress.sh runs it longer)
set -uo pipefail
cli="$(realpath "$1")"
per_loop="${2:-12}"
entry_loops="${3:-3}"
import_loops="${4:-2}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# A writer that finds the book busy waits for it; long enough that none gives up in this run.
export QUILMO_LOCK_WAIT_MS="${QUILMO_LOCK_WAIT_MS:-60000}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
book="$tmp/book"
mkdir -p "$book"
cp932() { iconv -f UTF-8 -t CP932; }
printf '普通預金\r\n' | cp932 >"$book/口座名.dat"
{
  printf '収入,給料\r\n食費,米,パン\r\n'
  for c in 日用品 住居費 光熱費 通信費 交通費 医療費 教育費 娯楽費 衣服費 交際費 保険料 雑費; do printf '%s,\r\n' "$c"; done
  printf '移動→先,\r\n移動←元,\r\n'
} | cp932 >"$book/menuna.dat"
month="$(date +%Y-%m)"
day="$(date +%Y-%m-%d)"

# One entry loop: adds products "L<loop>E<n>" of 10 yen each, and notes each that reported success.
entries() {
  local loop="$1" n
  for n in $(seq 1 "$per_loop"); do
    if "$cli" -d "$book" add --account 現金 --date "$day" --category 食費 --product "L${loop}E${n}" --amount 10 \
      >>"$tmp/out.$loop" 2>&1; then
      echo "L${loop}E${n}" >>"$tmp/ok.entries"
    fi
  done
}

# One import loop: statements of two lines each, "S<loop>N<n>A" and "...B", into 普通預金.
imports() {
  local loop="$1" n csv
  for n in $(seq 1 "$((per_loop / 2))"); do
    csv="$tmp/s.$loop.$n.csv"
    printf '日付,摘要,出金,入金\r\n%s,S%sN%sA,%s,\r\n%s,S%sN%sB,,%s\r\n' \
      "$day" "$loop" "$n" "$((100 + loop * 1000 + n))" "$day" "$loop" "$n" "$((200 + loop * 1000 + n))" >"$csv"
    if "$cli" -d "$book" import --account 普通預金 "$csv" >>"$tmp/imp.$loop" 2>&1; then
      printf 'S%sN%sA\nS%sN%sB\n' "$loop" "$n" "$loop" "$n" >>"$tmp/ok.imports"
    fi
  done
}

repairs() {
  local n
  for n in $(seq 1 "$((per_loop / 3 + 1))"); do "$cli" -d "$book" check --repair >>"$tmp/repair" 2>&1; done
}

touch "$tmp/ok.entries" "$tmp/ok.imports"
pids=()
for l in $(seq 1 "$entry_loops"); do entries "$l" & pids+=($!); done
for l in $(seq 1 "$import_loops"); do imports "$l" & pids+=($!); done
repairs & pids+=($!)
for p in "${pids[@]}"; do wait "$p"; done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

yymm="$(date +%y%m)"
cash="$(find "$book" -maxdepth 1 -iname "G00${yymm}.d20" -print -quit)"
bank="$(find "$book" -maxdepth 1 -iname "G01${yymm}.d20" -print -quit)"
lines() { [ -n "$1" ] && iconv -f CP932 -t UTF-8 "$1" | tr -d '\r'; }

# Every entry that reported success is in the month exactly once; none is there that did not.
reported=$(sort -u "$tmp/ok.entries" | wc -l)
for p in $(cat "$tmp/ok.entries"); do
  n=$(lines "$cash" | grep -c "^[0-9]\{4\}${p},")
  [ "$n" = 1 ] || fail "entry $p reported written, found $n times in the cash month"
done
for p in $(lines "$cash" | sed -n 's/^[0-9]\{4\}\(L[0-9]*E[0-9]*\),.*/\1/p'); do
  grep -qx "$p" "$tmp/ok.entries" || fail "entry $p is in the book but its command did not succeed"
done
for p in $(cat "$tmp/ok.imports"); do
  n=$(lines "$bank" | grep -c "^[0-9]\{4\}${p},")
  [ "$n" = 1 ] || fail "statement line $p reported imported, found $n times in the bank month"
done

if ! "$cli" -d "$book" check >"$tmp/check" 2>&1; then
  fail "check finds faults after the run:"
  cat "$tmp/check"
fi

echo "entries reported written: $reported of $((per_loop * entry_loops)); statement lines reported imported: $(wc -l <"$tmp/ok.imports") of $((per_loop / 2 * 2 * import_loops))"
if [ "$failures" -gt 0 ]; then
  echo "--- what the programs printed (first lines)"
  head -n 5 "$tmp"/out.* "$tmp"/imp.* "$tmp/repair" 2>/dev/null
  echo "$failures failure(s)"
  exit 1
fi
echo "every reported action is in the book exactly once, and check finds nothing wrong"
