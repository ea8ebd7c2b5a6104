#!/usr/bin/env python3
"""The first paint of the main window against a bare Qt window of the same size showing the same
number of rows (bench/barewindow.cpp), started the same way side by side.

Each run starts a process and times from just before it is started to the moment it says its
first frame is on the screen ("painted" on its standard output, see platform/firstpaint.h): the
program as `quilmo --quit-after-first-paint BOOK` on a 10-year, 4-account book whose month is
already set up (a second start of the day), the bare window as `bench-barewindow ROWS` with ROWS
the rows of the month grid. The two alternate, RUNS times each (default 11, at least 5); the
figures are the medians and the ratio of the medians, with the median of the paired ratios beside
it. Both quit after the signal; the program's automatic backup at quit is not timed.

bench/run.sh runs it twice: under xvfb-run (the X11 platform plugin, as on a desktop: the window
is mapped and exposed by an X server and painted through it) and with QT_QPA_PLATFORM=offscreen
(no window system: what is left is the program's own work and Qt's, so this is the stricter of
the two).

With --instructions it also counts, under valgrind's callgrind, the instructions each process
executes up to its first frame (one run each; they hardly vary from run to run, unlike times on
a shared machine).

Usage: firstpaint.py QUILMO BAREWINDOW GENERATOR [--runs N] [--instructions]
"""
import argparse
import datetime
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def first_paint(cmd, env):
    """Seconds from the start of the process to its "painted" line; waits for it to end."""
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    line = p.stdout.readline()
    t1 = time.perf_counter()
    p.stdout.read()
    if p.wait() != 0 or line.strip() != b"painted":
        sys.exit("failed (%r, exit %s): %s" % (line, p.returncode, " ".join(cmd)))
    return t1 - t0


def instructions(cmd, env, work):
    """Instructions executed from the start of the process to its first frame (callgrind)."""
    out = os.path.join(work, "callgrind.out")
    for old in glob.glob(out + "*"):
        os.remove(old)
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                    "--dump-before=platform::firstPaintReached*"] + cmd,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    with open(out + ".1") as f:  # the part up to the first frame
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    sys.exit("no totals in the callgrind output of " + " ".join(cmd))


def main():
    ap = argparse.ArgumentParser(usage=__doc__)
    ap.add_argument("quilmo")
    ap.add_argument("bare")
    ap.add_argument("generator")
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--instructions", action="store_true")
    a = ap.parse_args()
    quilmo, bare, generator = a.quilmo, a.bare, a.generator
    runs = max(5, a.runs)
    work = tempfile.mkdtemp()
    try:
        book = os.path.join(work, "book")
        home = os.path.join(work, "home")
        os.makedirs(home)
        subprocess.run([sys.executable, generator, "--out", book, "--years", "10", "--accounts", "4",
                        "--per-month", "60", "--seed", "1"], check=True)
        # Settings, the recent books and the automatic backups go to a home folder of the bench's.
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        today = datetime.date.today()
        month = os.path.join(book, "G00%02d%02d.d20" % (today.year % 100, today.month))
        with open(month, "rb") as f:
            rows = sum(1 for line in f.read().split(b"\r\n") if line)
        # The first start of the day sets the month up and saves the balance; every timed start
        # is a second one, as most starts are.
        first_paint([quilmo, "--quit-after-first-paint", book], env)
        q, b = [], []
        for _ in range(runs):
            b.append(first_paint([bare, str(rows)], env))
            q.append(first_paint([quilmo, "--quit-after-first-paint", book], env))
        ratios = [x / y for x, y in zip(q, b)]
        platform = os.environ.get("QT_QPA_PLATFORM") or ("xcb on " + os.environ.get("DISPLAY", "?"))
        print("first paint, %d runs each, %d rows in the month grid, platform %s" % (runs, rows, platform))
        print("  %-44s min %7.1f ms   median %7.1f ms" % ("bare Qt window (bench-barewindow)", min(b) * 1000,
                                                          statistics.median(b) * 1000))
        print("  %-44s min %7.1f ms   median %7.1f ms" % ("quilmo --quit-after-first-paint", min(q) * 1000,
                                                          statistics.median(q) * 1000))
        print("  ratio quilmo/bare window: median %.2fx (of medians), %.2fx (median of paired runs), "
              "min %.2fx   (goal: within 1.2x)"
              % (statistics.median(q) / statistics.median(b), statistics.median(ratios), min(q) / min(b)))
        if a.instructions:
            iq = instructions([quilmo, "--quit-after-first-paint", book], env, work)
            ib = instructions([bare, str(rows)], env, work)
            print("  instructions to the first frame (callgrind): bare window %.1f M, quilmo %.1f M, ratio %.2fx"
                  % (ib / 1e6, iq / 1e6, iq / ib))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
