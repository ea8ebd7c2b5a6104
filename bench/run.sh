#!/usr/bin/env bash
# The benchmark of quilmo-cli against the plain-text accounting tools, in one run:
#   1. the period report ("subtotal" layout) over 10 years of a 4-account, 60-entries-a-month
#      book against `ledger -f J bal --monthly` and `hledger -f J bal -M` on the same money,
#      after checking that the three agree on every month's per-category sums;
#   2. an entry 120 months back (the roll-forward to this month) against a bare loop that reads
#      and atomically rewrites the same 120 files;
#   3. `quilmo-cli check` over the same book;
#   4. `quilmo-cli search` of the whole book (a product text, and every line) against
#      `quilmo-cli report` over the same months (both read every month file once);
#   5. the import of a 2,000-line statement spread over 24 months of one account against the
#      roll-forward of those 24 months alone (bench/import_bench, a book of its own);
#   6. the main window's first paint against a bare Qt window of the same size showing the same
#      number of rows (bench/firstpaint.py), under xvfb-run and offscreen;
# and how often each operation lists the data folder. Prints min and median of RUNS runs each
# (default 7, at least 5) and the ratios. Not a test: nothing here fails on a slow machine.
#
# Usage: bench/run.sh            (needs python3, hledger, ledger; strace for the listing count;
#                                 xvfb-run for the first paint under X11, valgrind for its
#                                 instruction counts)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILMO_BUILD_DIR:-$here/build}"
runs="${RUNS:-7}"
[ "$runs" -ge 5 ] || runs=5
for tool in hledger ledger python3; do
  command -v "$tool" >/dev/null || { echo "$tool がありません（bash scripts/install-deps.sh）" >&2; exit 2; }
done
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${QUILMO_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j2 --target quilmo-cli bench-bareloop import_bench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/generate_book.py" --out "$work/book" --journal "$work/book.journal" \
  --years 10 --accounts 4 --per-month 60 --seed 1

RUNS="$runs" CLI="$build/quilmo-cli" BARE="$build/bench-bareloop" WORK="$work" python3 - <<'PY'
import datetime, os, re, shutil, statistics, subprocess, sys, time

cli, bare, work, runs = os.environ["CLI"], os.environ["BARE"], os.environ["WORK"], int(os.environ["RUNS"])
book, journal = os.path.join(work, "book"), os.path.join(work, "book.journal")
today = datetime.date.today()
months = []
y, m = today.year, today.month
for _ in range(120):
    months.append((y, m))
    y, m = (y - 1, 12) if m == 1 else (y, m - 1)
months.reverse()
first, last = "%04d-%02d" % months[0], "%04d-%02d" % months[-1]

def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)

# --- the three agree on every month's per-category sums -------------------------------------
report = run([cli, "-d", book, "report", "--from", first, "--to", last, "--layout", "subtotal"]).stdout.decode()
ours = {}
cols = None
for line in report.splitlines():
    mo = re.match(r"^【(.+?)[\u3000 ]*】(.*)$", line)
    if not mo:
        continue
    name, rest = mo.group(1).strip("\u3000 "), mo.group(2).split()
    if cols is None:
        cols = ["20%s-%s" % (c[0:2], c[3:5]) for c in rest]
        continue
    for c, v in zip(cols, rest):
        ours[(c, name)] = int(v.replace(",", ""))
if not cols or len(cols) != 120:
    sys.exit("the report's table has %s month columns, not 120" % (len(cols) if cols else 0))

hl = {}
csv = run(["hledger", "-f", journal, "bal", "-M", "expenses", "income", "-O", "csv"]).stdout.decode().splitlines()
heads = [h.strip('"') for h in csv[0].split(",")]
for line in csv[1:]:
    f = [x.strip('"') for x in line.split(",")]
    if f[0] in ("total", "Total:"):
        continue
    kind, name = f[0].split(":", 1)
    key = "収入" if kind == "income" else name
    for c, v in zip(heads[1:], f[1:]):
        hl[(c, key)] = hl.get((c, key), 0) + abs(int(float(v or 0)))

led = {}
fmt = '%(format_date(date, "%Y-%m"))\t%(account)\t%(quantity(amount))\n'
for line in run(["ledger", "-f", journal, "reg", "--monthly", "expenses", "income", "-F", fmt]).stdout.decode().splitlines():
    c, acct, v = line.split("\t")
    kind, name = acct.split(":", 1)
    key = "収入" if kind == "income" else name
    led[(c, key)] = led.get((c, key), 0) + abs(int(float(v)))

def nonzero(d):
    return {k: v for k, v in d.items() if v}
if nonzero(ours) != nonzero(hl) or nonzero(ours) != nonzero(led):
    diff = sorted(set(nonzero(ours).items()) ^ set(nonzero(hl).items()) | set(nonzero(ours).items()) ^ set(nonzero(led).items()))
    sys.exit("the per-category monthly sums differ: %s" % diff[:10])
print("agreement: quilmo-cli, ledger and hledger give the same per-category sums for all 120 months "
      "(%d non-zero cells)" % len(nonzero(ours)))

# --- timing ------------------------------------------------------------------------------------
cpu = {}  # label -> (min, median) of the processor time (user + system) of the same runs

def timed(cmd, prepare=None):
    samples, cpus = [], []
    for _ in range(runs):
        if prepare:
            prepare()
        t0 = time.perf_counter()
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        samples.append(time.perf_counter() - t0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("failed: %s" % " ".join(cmd))
        cpus.append(usage.ru_utime + usage.ru_stime)
    cpu[tuple(cmd)] = (min(cpus), statistics.median(cpus))
    return min(samples), statistics.median(samples), cpu[tuple(cmd)]

def show(label, t):
    print("  %-44s min %8.1f ms   median %8.1f ms   (processor time: median %6.1f ms)"
          % (label, t[0] * 1000, t[1] * 1000, t[2][1] * 1000))

print("\n1. period report, 10 years (%s..%s), %d runs each" % (first, last, runs))
q = timed([cli, "-d", book, "report", "--from", first, "--to", last, "--layout", "subtotal"])
l = timed(["ledger", "-f", journal, "bal", "--monthly"])
h = timed(["hledger", "-f", journal, "bal", "-M"])
s = timed([cli, "--help"])
show("quilmo-cli --help (start-up alone)", s)
show("quilmo-cli report --layout subtotal", q)
show("ledger -f J bal --monthly", l)
show("hledger -f J bal -M", h)
print("  ratio ledger/quilmo-cli:  min %.1fx  median %.1fx   (goal: at least 20x)" % (l[0] / q[0], l[1] / q[1]))
print("  ratio hledger/quilmo-cli: min %.1fx  median %.1fx   (goal: at least 70x)" % (h[0] / q[0], h[1] / q[1]))
print("  ceiling set by start-up alone: ledger %.1fx, hledger %.1fx (median)" % (l[1] / s[1], h[1] / s[1]))
print("  by processor time (median): ledger/quilmo-cli %.1fx, hledger/quilmo-cli %.1fx"
      % (l[2][1] / q[2][1], h[2][1] / q[2][1]))

copy = os.path.join(work, "edit")
def fresh():
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(book, copy)
y0, m0 = months[0]
edit = [cli, "-d", copy, "add", "--account", "現金", "--date", "%04d-%02d-15" % (y0, m0), "--category", "食費",
        "--product", "パン", "--amount", "198"]
names = [os.path.join(copy, "G00%02d%02d.d20" % (y % 100, m)) for (y, m) in months]
print("\n2. an entry 120 months back (%04d-%02d), rolled forward to this month, %d runs each" % (y0, m0, runs))
e = timed(edit, fresh)
b = timed([bare] + names, fresh)
show("quilmo-cli add (roll-forward over 120 months)", e)
show("bare loop: read + atomic rewrite of 120 files", b)
print("  ratio roll-forward/bare loop: min %.2fx  median %.2fx   (goal: within 1.5x)" % (e[0] / b[0], e[1] / b[1]))
print("  by processor time (median): %.2fx" % (e[2][1] / b[2][1]))

print("\n3. check over the same book, %d runs" % runs)
c = timed([cli, "-d", book, "check"])
show("quilmo-cli check", c)

print("\n4. search of the whole book against the report over the same months, %d runs each" % runs)
rep = timed([cli, "-d", book, "report", "--from", first, "--to", last, "--layout", "subtotal"])
show("quilmo-cli report --layout subtotal", rep)
for label, words in (("search パン (a product text)", ["パン"]), ("search ぱん (folded to パン)", ["ぱん"]),
                     ("search, every line (no text)", [])):
    # Exit 1 (nothing found) would stop timed(): every case here finds lines.
    t = timed([cli, "-d", book, "search"] + words + ["--from", first, "--to", last])
    show("quilmo-cli " + label, t)
    print("  ratio search/report: min %.2fx  median %.2fx   (goal: within 1.5x)" % (t[0] / rep[0], t[1] / rep[1]))

if shutil.which("strace"):
    print("\nlistings of the data folder per operation (the folder opened and read with getdents64):")
    def listings(cmd, prepare=None):
        if prepare:
            prepare()
        trace = os.path.join(work, "trace")
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat,getdents64", "-o", trace] + cmd, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A listing is a folder opened and read (getdents64); a folder opened only to flush its
        # entries to disk (fsync after a rename) is not one. The journal's own folder is not
        # the data folder.
        opened = re.compile(r'openat\(AT_FDCWD, "([^"]*)", [^)]*O_DIRECTORY[^)]*\) = (\d+)')
        read = re.compile(r'getdents64\((\d+),')
        pending, count = set(), 0
        with open(trace, encoding="utf-8", errors="replace") as t:
            for line in t:
                m = opened.search(line)
                if m:
                    path = m.group(1)
                    if path == "." or path.endswith("/book") or path.endswith("/edit"):
                        pending.add(m.group(2))
                    else:
                        pending.discard(m.group(2))
                    continue
                m = read.search(line)
                if m and m.group(1) in pending:
                    pending.discard(m.group(1))
                    count += 1
        return count
    print("  report %d, add (roll-forward) %d, check %d" % (
        listings([cli, "-d", book, "report", "--from", first, "--to", last, "--layout", "subtotal"]),
        listings(edit, fresh), listings([cli, "-d", book, "check"])))
PY

echo
echo "5. import of a statement against the roll-forward of the same months, $runs runs each"
"$build/import_bench" "$runs" "$work"
# --- 6. first paint ----------------------------------------------------------------------------
cmake --build "$build" -j2 --target quilmo bench-barewindow >/dev/null
echo
echo "6. the main window's first paint against a bare Qt window (bench/firstpaint.py)"
paint=(python3 "$here/bench/firstpaint.py" "$build/quilmo" "$build/bench-barewindow" "$here/bench/generate_book.py"
       --runs "$((runs > 11 ? runs : 11))")
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${paint[@]}"
else
  echo "  xvfb-run is not installed: the X11 run is skipped"
fi
if command -v valgrind >/dev/null; then paint+=(--instructions); fi
QT_QPA_PLATFORM=offscreen "${paint[@]}"
