#!/usr/bin/env bash
# Several programs on one book at once: entry loops into one month of 現金, import loops into
# 普通預金, recurring runs (a spending of 現金 and a transfer from 普通預金 to 現金), check --repair,
# undo, and check without --repair (a reader, which takes no lock and must never find a fault), all
# started together against the same data folder. Afterwards the book must hold
# exactly what the commands reported: every entry and statement line whose command succeeded
# (exit 0) is there exactly once unless an undo reported taking its action back (then it is not
# there at all: an import all or nothing), each recurring entry is there once if the runs that
# wrote it outnumber the undos of a run, and `quilmo-cli check` finds nothing wrong.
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

# Recurring runs of this month; each notes the list lines it wrote ("処理中").
list_cash="$(printf '00,現金,毎月,%s,R1,02,10' "$(date +%d)")"
list_move="$(printf '01,普通預金,毎月,%s,R2,15,20,00,現金' "$(date +%d)")"
runs() {
  local n
  for n in $(seq 1 "$((per_loop / 3 + 1))"); do
    sleep 0.0$((RANDOM % 9 + 1))
    "$cli" -d "$book" recurring >"$tmp/rec.$n" 2>&1 && grep '処理中' "$tmp/rec.$n" >>"$tmp/ok.recurring"
    cat "$tmp/rec.$n" >>"$tmp/rec"
  done
}

# Undo now and then; notes what each undo reported taking back.
undos() {
  local n
  for n in $(seq 1 "$((per_loop / 4 + 1))"); do
    sleep 0.0$((RANDOM % 9 + 1))
    "$cli" -d "$book" undo >>"$tmp/undone" 2>>"$tmp/undo.err"
  done
}

# Readers beside the writers: check without --repair takes no lock, and must never find a fault,
# which it would if it read half of an action (a month's line without its roll-forward).
checks() {
  local n
  for n in $(seq 1 "$((per_loop / 2 + 1))"); do
    "$cli" -d "$book" check >"$tmp/chk.$n" 2>&1 || { echo "--- check $n" >>"$tmp/check.failed"; cat "$tmp/chk.$n" >>"$tmp/check.failed"; }
  done
}

repairs() {
  local n
  for n in $(seq 1 "$((per_loop / 3 + 1))"); do "$cli" -d "$book" check --repair >>"$tmp/repair" 2>&1; done
}

printf '%s\r\n%s\r\n' "$list_cash" "$list_move" | cp932 >"$book/ikaktu.txt"
touch "$tmp/ok.entries" "$tmp/ok.imports" "$tmp/ok.recurring" "$tmp/undone"
pids=()
for l in $(seq 1 "$entry_loops"); do entries "$l" & pids+=($!); done
for l in $(seq 1 "$import_loops"); do imports "$l" & pids+=($!); done
repairs & pids+=($!)
runs & pids+=($!)
undos & pids+=($!)
checks & pids+=($!)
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

# Every entry that reported success is in the month exactly once, unless an undo reported taking
# it back; none is there that did not succeed.
reported=$(sort -u "$tmp/ok.entries" | wc -l)
for p in $(cat "$tmp/ok.entries"); do
  n=$(lines "$cash" | grep -c "^[0-9]\{4\}${p},")
  want=1
  grep -q "^元に戻しました: 入力 [0-9]\{4\}${p}$" "$tmp/undone" && want=0
  [ "$n" = "$want" ] || fail "entry $p reported written (undone: $((1 - want))), found $n times in the cash month"
done
for p in $(lines "$cash" | sed -n 's/^[0-9]\{4\}\(L[0-9]*E[0-9]*\),.*/\1/p'); do
  grep -qx "$p" "$tmp/ok.entries" || fail "entry $p is in the book but its command did not succeed"
done
# Each import is all or nothing, and as many are missing as undos took an import back.
missing=0
for pair in $(sed -n 's/A$//p' "$tmp/ok.imports"); do
  a=$(lines "$bank" | grep -c "^[0-9]\{4\}${pair}A,")
  b=$(lines "$bank" | grep -c "^[0-9]\{4\}${pair}B,")
  [ "$a" = "$b" ] && [ "$a" -le 1 ] || fail "statement $pair: line A found $a times, line B $b times"
  [ "$a" = 0 ] && missing=$((missing + 1))
done
undone_imports=$(grep -c '^元に戻しました: 明細の取り込み' "$tmp/undone")
[ "$missing" = "$undone_imports" ] || fail "$missing imported statements are missing, but undo took back $undone_imports"
# A recurring entry is there once when the runs that wrote it outnumber the undos of a run.
undone_runs=$(grep -c '^元に戻しました: 引去処理' "$tmp/undone")
for item in R1 R2; do
  written=$(grep -c ",${item}," "$tmp/ok.recurring")
  want=$((written - undone_runs))
  n=$(lines "$cash" | grep -c "^[0-9]\{4\}${item}")
  [ "$n" = "$want" ] || fail "recurring $item written by $written runs, $undone_runs runs undone, found $n times in the cash month"
done

if [ -s "$tmp/check.failed" ]; then
  fail "a check run beside the writers found faults (it read half of an action):"
  head -n 20 "$tmp/check.failed"
fi
if ! "$cli" -d "$book" check >"$tmp/check" 2>&1; then
  fail "check finds faults after the run:"
  cat "$tmp/check"
fi

echo "entries reported written: $reported of $((per_loop * entry_loops)); statement lines reported imported: $(wc -l <"$tmp/ok.imports") of $((per_loop / 2 * 2 * import_loops)); recurring runs that wrote: $(grep -c ',R1,' "$tmp/ok.recurring"); undos: $(wc -l <"$tmp/undone") ($(cut -d' ' -f2 "$tmp/undone" | sort | uniq -c | tr -s ' ' | tr '\n' ';'))"
if [ "$failures" -gt 0 ]; then
  echo "--- what the programs printed (first lines)"
  head -n 5 "$tmp"/out.* "$tmp"/imp.* "$tmp/repair" "$tmp/rec" "$tmp/undone" "$tmp/undo.err" 2>/dev/null
  echo "$failures failure(s)"
  exit 1
fi
echo "every reported action is in the book exactly once, and check finds nothing wrong"
