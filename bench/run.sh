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
#   5. the report's and the check's work beyond the program's start against a bare loop
#      (bench/readloop.cpp: QFile, QStringDecoder, lines and fields as views) over the same files;
#   6. the month grid of a 200-line month against reading and decoding that file (grid_bench);
#   7. scale: a 30-year, 30-account book against the 10-year, 4-account one: the window's start,
#      account and month switches and the analysis window (scale_bench), a roll-forward over
#      every month, the report and the check, each against the data it reads;
#   8. the import of a 2,000-line statement spread over 24 months of one account against the
#      roll-forward of those 24 months alone (bench/import_bench, a book of its own);
#   9. the main window's first paint against a bare Qt window of the same size showing the same
#      number of rows (bench/firstpaint.py), under xvfb-run and offscreen;
#  10. an entry from the phone page (signed as the page signs it, over HTTP to the phone page's
#      server, through its gate, written) against `quilmo-cli add` of the same entry in the same
#      process (bench/phone_bench, two equal books of its own);
# and how often each operation lists the data folder. The commands compared are run in turn,
# round after round (RUNS rounds, default 7, at least 5), so that a busy machine slows them
# alike; min and median of each and the ratios of the medians are printed. Not a test: nothing
# here fails on a slow machine.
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
cmake --build "$build" -j2 --target quilmo-cli bench-bareloop bench-readloop grid_bench scale_bench import_bench \
  phone_bench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/generate_book.py" --out "$work/book" --journal "$work/book.journal" \
  --years 10 --accounts 4 --per-month 60 --seed 1

python3 "$here/bench/generate_book.py" --out "$work/book30" --years 30 --accounts 30 --per-month 450 --seed 1

RUNS="$runs" CLI="$build/quilmo-cli" BARE="$build/bench-bareloop" READ="$build/bench-readloop" GRID="$build/grid_bench" \
SCALE="$build/scale_bench" WORK="$work" QT_QPA_PLATFORM=offscreen python3 - <<'PY'
import datetime, glob, os, re, shutil, statistics, subprocess, sys, time

cli, bare, work, runs = os.environ["CLI"], os.environ["BARE"], os.environ["WORK"], int(os.environ["RUNS"])
readloop, gridbench, scalebench = os.environ["READ"], os.environ["GRID"], os.environ["SCALE"]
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

def one_run(cmd, prepare=None):
    if prepare:
        prepare()
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    elapsed = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(cmd))
    return elapsed, usage.ru_utime + usage.ru_stime

def interleaved(*jobs):
    """Runs the jobs (each a command, or a (command, prepare) pair) in turn, round after round,
    and gives (min, median, (min, median) of processor time) for each, in order."""
    jobs = [j if isinstance(j, tuple) else (j, None) for j in jobs]
    samples = [[] for _ in jobs]
    for _ in range(runs):
        for k, (cmd, prepare) in enumerate(jobs):
            samples[k].append(one_run(cmd, prepare))
    out = []
    for (cmd, _), s in zip(jobs, samples):
        wall = [w for w, _ in s]
        cpus = [c for _, c in s]
        cpu[tuple(cmd)] = (min(cpus), statistics.median(cpus))
        out.append((min(wall), statistics.median(wall), cpu[tuple(cmd)]))
    return out

def timed(cmd, prepare=None):
    return interleaved((cmd, prepare))[0]

def show(label, t):
    print("  %-44s min %8.1f ms   median %8.1f ms   (processor time: median %6.1f ms)"
          % (label, t[0] * 1000, t[1] * 1000, t[2][1] * 1000))

print("\n1. period report, 10 years (%s..%s), %d rounds" % (first, last, runs))
report_cmd = [cli, "-d", book, "report", "--from", first, "--to", last, "--layout", "subtotal"]
q, l, h, s = interleaved(report_cmd, ["ledger", "-f", journal, "bal", "--monthly"], ["hledger", "-f", journal, "bal", "-M"],
                         [cli, "--help"])
show("quilmo-cli --help (start-up alone)", s)
show("quilmo-cli report --layout subtotal", q)
show("ledger -f J bal --monthly", l)
show("hledger -f J bal -M", h)
print("  ratio ledger/quilmo-cli:  min %.1fx  median %.1fx   (goal: at least 8x)" % (l[0] / q[0], l[1] / q[1]))
print("  ratio hledger/quilmo-cli: min %.1fx  median %.1fx   (goal: at least 24x)" % (h[0] / q[0], h[1] / q[1]))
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
e, b = interleaved((edit, fresh), ([bare] + names, fresh))
show("quilmo-cli add (roll-forward over 120 months)", e)
show("bare loop: read + atomic rewrite of 120 files", b)
print("  ratio roll-forward/bare loop: min %.2fx  median %.2fx   (goal: within 1.5x)" % (e[0] / b[0], e[1] / b[1]))
print("  by processor time (median): %.2fx" % (e[2][1] / b[2][1]))

print("\n3. check over the same book, %d runs" % runs)
c = timed([cli, "-d", book, "check"])
show("quilmo-cli check", c)

print("\n4. search of the whole book against the report over the same months, %d rounds" % runs)
cases = (("search パン (a product text)", ["パン"]), ("search ぱん (folded to パン)", ["ぱん"]),
         ("search, every line (no text)", []))
# Exit 1 (nothing found) would stop the timing: every case here finds lines.
timings = interleaved(report_cmd, *[[cli, "-d", book, "search"] + words + ["--from", first, "--to", last]
                                    for _, words in cases])
rep = timings[0]
show("quilmo-cli report --layout subtotal", rep)
for (label, _), t in zip(cases, timings[1:]):
    show("quilmo-cli " + label, t)
    print("  ratio search/report: min %.2fx  median %.2fx   (goal: within 1.5x)" % (t[0] / rep[0], t[1] / rep[1]))

month_files = sorted(glob.glob(os.path.join(book, "G*.d20")))
print("\n5. the work beyond the program's start against a bare loop over the same %d month files, %d rounds"
      % (len(month_files), runs))
r5, c5, help5, loop5, loop0 = interleaved(report_cmd, [cli, "-d", book, "check"], [cli, "--help"],
                                          [readloop] + month_files, [readloop])
show("quilmo-cli report --layout subtotal", r5)
show("quilmo-cli check", c5)
show("quilmo-cli --help (start-up alone)", help5)
show("bare loop: read, decode, split", loop5)
show("bare loop with no file (its start-up)", loop0)
bare_work = max(loop5[1] - loop0[1], 1e-6)
bare_cpu = max(loop5[2][1] - loop0[2][1], 1e-6)
print("  report beyond start / bare loop beyond start: median %.2fx (processor time %.2fx)   (goal: within 3x)"
      % ((r5[1] - help5[1]) / bare_work, (r5[2][1] - help5[2][1]) / bare_cpu))
print("  check beyond start / bare loop beyond start:  median %.2fx (processor time %.2fx)"
      % ((c5[1] - help5[1]) / bare_work, (c5[2][1] - help5[2][1]) / bare_cpu))

print("\n6. the month grid of a 200-line month against reading and decoding that file")
sys.stdout.flush()
subprocess.run([gridbench, str(max(101, runs * 30)), "200"], check=True)

# --- scale: the 30-year, 30-account book ------------------------------------------------------
book30 = os.path.join(work, "book30")
months30 = []
y, m = today.year, today.month
for _ in range(360):
    months30.append((y, m))
    y, m = (y - 1, 12) if m == 1 else (y, m - 1)
months30.reverse()
first30, last30 = "%04d-%02d" % months30[0], "%04d-%02d" % months30[-1]
def size_of(files):
    return sum(os.path.getsize(f) for f in files)
files10, files30 = glob.glob(os.path.join(book, "G*.d20")), glob.glob(os.path.join(book30, "G*.d20"))
cash10, cash30 = glob.glob(os.path.join(book, "G00*.d20")), glob.glob(os.path.join(book30, "G00*.d20"))
print("\n7. scale: 30 years, 30 accounts (%d month files, %d bytes) against 10 years, 4 accounts (%d, %d bytes), "
      "%d rounds" % (len(files30), size_of(files30), len(files10), size_of(files10), runs))

def window_figures(folder):
    copy = folder + "-window"
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(folder, copy)
    out = subprocess.run([scalebench, copy, str(runs)], check=True, stdout=subprocess.PIPE).stdout.decode()
    shutil.rmtree(copy, ignore_errors=True)
    return {k: float(v) for k, v in (line.split() for line in out.splitlines())}
w10, w30 = window_figures(book), window_figures(book30)

copy30 = os.path.join(work, "edit30")
def fresh30():
    shutil.rmtree(copy30, ignore_errors=True)
    shutil.copytree(book30, copy30)
y0, m0 = months30[0]
edit30 = [cli, "-d", copy30, "add", "--account", "現金", "--date", "%04d-%02d-15" % (y0, m0), "--category", "食費",
          "--product", "パン", "--amount", "198"]
report30 = [cli, "-d", book30, "report", "--from", first30, "--to", last30, "--layout", "subtotal"]
rep10, rep30, chk10, chk30, help7 = interleaved(report_cmd, report30, [cli, "-d", book, "check"], [cli, "-d", book30, "check"],
                                                [cli, "--help"])
add10, add30 = interleaved((edit, fresh), (edit30, fresh30))
all10, all30 = size_of(files10), size_of(files30)
rows = [
    # label, 10-year figure (ms), 30-year figure (ms), what it reads: 10-year and 30-year bytes
    ("start (window built, first grid)", w10["start"], w30["start"], "one month file and the folder listing",
     len(os.listdir(book)), len(os.listdir(book30))),
    ("switch account", w10["account"], w30["account"], "one month file", 1, 1),
    ("switch month", w10["month"], w30["month"], "one month file", 1, 1),
    ("open the analysis window", w10["analysis"], w30["analysis"], "a month of every account",
     4, 30),
    ("roll-forward over every month (quilmo-cli add)", add10[1] * 1000, add30[1] * 1000, "the cash files",
     size_of(cash10), size_of(cash30)),
    ("report, every month (beyond start-up)", (rep10[1] - help7[1]) * 1000, (rep30[1] - help7[1]) * 1000,
     "every month file", all10, all30),
    ("check, whole book (beyond start-up)", (chk10[1] - help7[1]) * 1000, (chk30[1] - help7[1]) * 1000,
     "every month file", all10, all30),
]
print("  %-48s %10s %10s %8s %8s  %s" % ("operation (median)", "10 years", "30 years", "growth", "data", "reads"))
for label, a, b, reads, d10, d30 in rows:
    print("  %-48s %8.2f ms %8.2f ms %7.2fx %7.2fx  %s" % (label, a, b, b / max(a, 1e-6), d30 / d10, reads))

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
    print("  report %d, add (roll-forward) %d, check %d, search %d" % (
        listings(report_cmd), listings(edit, fresh), listings([cli, "-d", book, "check"]),
        listings([cli, "-d", book, "search", "--from", first, "--to", last])))
PY

echo
echo "8. import of a statement against the roll-forward of the same months, $runs runs each"
"$build/import_bench" "$runs" "$work"
# --- 9. first paint ----------------------------------------------------------------------------
cmake --build "$build" -j2 --target quilmo bench-barewindow >/dev/null
echo
echo "9. the main window's first paint against a bare Qt window (bench/firstpaint.py)"
paint=(python3 "$here/bench/firstpaint.py" "$build/quilmo" "$build/bench-barewindow" "$here/bench/generate_book.py"
       --runs "$((runs > 11 ? runs : 11))")
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${paint[@]}"
else
  echo "  xvfb-run is not installed: the X11 run is skipped"
fi
if command -v valgrind >/dev/null; then paint+=(--instructions); fi
QT_QPA_PLATFORM=offscreen "${paint[@]}"
# --- 10. an entry from the phone page ------------------------------------------------------------
echo
echo "10. an entry from the phone page (signed, over HTTP, written) against quilmo-cli add in the same process"
"$build/phone_bench" "$((runs > 11 ? runs : 11))" 10 "$work"
