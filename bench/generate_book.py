#!/usr/bin/env python3
"""Writes a synthetic household in the account book's format, and the same money as an
hledger/ledger journal.

Every month of every account from the first month to the last has its file; each begins with
its carry-over line holding the previous month's closing balance, and every transfer is a pair
of lines (category 15 in the paying account, 16 in the receiving one). The same seed gives the
same book.

Usage: generate_book.py --out DIR [--journal FILE] [--years 10] [--accounts 4]
                        [--per-month 60] [--seed 1] [--end YYYY-MM] [--last-day DD]

The benchmark's books: the 10-year one (--years 10 --accounts 4 --per-month 60, about 15 lines an
account-month) and the scale one (--years 30 --accounts 30 --per-month 450, the same lines an
account-month over 7.5 times the accounts and 3 times the months).
"""
import argparse
import datetime
import os
import random

MENU = [
    ("収入", ["給料", "賞与", "利息"]),
    ("食費", ["米", "パン", "野菜", "肉", "魚", "牛乳", "弁当"]),
    ("日用品", ["洗剤", "ティッシュ", "歯ブラシ"]),
    ("住居費", ["家賃", "修繕"]),
    ("光熱費", ["電気", "ガス", "水道"]),
    ("通信費", ["電話", "インターネット"]),
    ("交通費", ["電車", "バス", "ガソリン"]),
    ("医療費", ["病院", "薬"]),
    ("教育費", ["本", "月謝"]),
    ("娯楽費", ["映画", "旅行", "ゲーム"]),
    ("衣服費", ["シャツ", "靴"]),
    ("交際費", ["贈り物", "会食"]),
    ("保険料", ["生命保険"]),
    ("雑費", ["手数料", "その他"]),
    ("移動→先", []),
    ("移動←元", []),
]
ACCOUNT_NAMES = ["銀行A", "銀行B", "カード", "銀行C", "銀行D", "銀行E", "銀行F", "銀行G"]


def blank_or_minus(v):
    return ("-%d" % -v) if v < 0 else (" %d" % v)


def write_cp932(path, lines):
    with open(path, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp932"))


def months(end_year, end_month, count):
    y, m = end_year, end_month
    out = []
    for _ in range(count):
        out.append((y, m))
        m -= 1
        if m == 0:
            y, m = y - 1, 12
    return list(reversed(out))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--journal")
    p.add_argument("--years", type=int, default=10)
    p.add_argument("--accounts", type=int, default=4, help="accounts including cash")
    p.add_argument("--per-month", type=int, default=60, help="entries a month in the whole book")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--end", help="last month YYYY-MM (default: this month)")
    p.add_argument("--last-day", type=int,
                   help="the last month's lines end on this day (a book that ends today); default: the month's end")
    a = p.parse_args()
    rnd = random.Random(a.seed)
    if a.end:
        ey, em = map(int, a.end.split("-"))
    else:
        t = datetime.date.today()
        ey, em = t.year, t.month
    os.makedirs(a.out, exist_ok=True)
    if not 1 <= a.accounts <= 33:
        p.error("--accounts is 1 to 33 (cash and the account list's 32)")
    # Past the named ones, accounts are numbered: the same seed still gives the same book.
    extra = ["口座%02d" % k for k in range(len(ACCOUNT_NAMES) + 1, a.accounts)]
    names = ["現金"] + (ACCOUNT_NAMES + extra)[: a.accounts - 1]
    n_acc = len(names)

    write_cp932(os.path.join(a.out, "口座名.dat"), names[1:])
    write_cp932(os.path.join(a.out, "menuna.dat"), [c + "," + ",".join(ps) if ps else c + "," for c, ps in MENU])
    write_cp932(os.path.join(a.out, "yosan.d20"), ["%s,%d" % (c, 0 if i in (0, 14, 15) else 30000) for i, (c, _) in enumerate(MENU)])

    balance = [0] * n_acc
    opening = [0] * n_acc
    for k in range(1, n_acc):
        opening[k] = balance[k] = 300000 * k
    journal = []
    all_months = months(ey, em, a.years * 12)
    y0, m0 = all_months[0]
    for k in range(n_acc):
        if opening[k]:
            journal.append("%04d/%02d/01 開始残高\n    assets:%s  %d\n    equity:開始残高\n" % (y0, m0, names[k], opening[k]))

    for (y, m) in all_months:
        yy, mm = "%02d" % (y % 100), "%02d" % m
        days = (datetime.date(y + (m == 12), m % 12 + 1, 1) - datetime.date(y, m, 1)).days
        if a.last_day and (y, m) == (ey, em):
            days = max(1, min(days, a.last_day))
        payday = min(25, days)
        lines = [[] for _ in range(n_acc)]  # (day, line) per account
        entries = []  # (day, account, line, journal text)
        # Income into the first bank account (cash when there is none).
        bank = 1 if n_acc > 1 else 0
        salary = 250000 + rnd.randrange(0, 50) * 1000
        entries.append((payday, bank, "%s%02d給料,1,%s" % (mm, payday, blank_or_minus(salary)),
                        "%04d/%s/%02d 給料\n    assets:%s  %d\n    income:給料\n" % (y, mm, payday, names[bank], salary)))
        count = 1
        # Transfers: from the bank to every other account once a month.
        for k in range(n_acc):
            if k == bank or count >= a.per_month:
                continue
            amt = 20000 + rnd.randrange(0, 30) * 1000
            day = rnd.randrange(1, days + 1)
            entries.append((day, bank, "%s%02d振替>%s,15,%s" % (mm, day, names[k], blank_or_minus(amt)), None))
            entries.append((day, k, "%s%02d振替<%s,16,%s" % (mm, day, names[bank], blank_or_minus(amt)),
                            "%04d/%s/%02d 振替\n    assets:%s  %d\n    assets:%s\n" % (y, mm, day, names[k], amt, names[bank])))
            count += 1
        # Spending, spread over the accounts.
        while count < a.per_month:
            c = rnd.randrange(2, 15)
            cat, products = MENU[c - 1]
            product = rnd.choice(products)
            amt = rnd.randrange(1, 300) * 10
            k = rnd.randrange(n_acc)
            day = rnd.randrange(1, days + 1)
            entries.append((day, k, "%s%02d%s,%d,%s" % (mm, day, product, c, blank_or_minus(amt)),
                            "%04d/%s/%02d %s\n    expenses:%s  %d\n    assets:%s\n" % (y, mm, day, product, cat, amt, names[k])))
            count += 1
        entries.sort(key=lambda e: e[0])
        for day, k, line, j in entries:
            lines[k].append(line)
            if j:
                journal.append(j)
        for k in range(n_acc):
            carried = balance[k]
            net = carried
            for line in lines[k]:
                cat, amt = line.split(",")[1:]
                net += int(amt) if cat in ("1", "16") else -int(amt)
            body = ["%s01繰越,1,%s" % (mm, blank_or_minus(carried))] + lines[k]
            write_cp932(os.path.join(a.out, "G%02d%s%s.d20" % (k, yy, mm)), body)
            balance[k] = net
    for k in range(n_acc):
        write_cp932(os.path.join(a.out, "Z%02d" % k), [blank_or_minus(balance[k]) + " "])
    if a.journal:
        with open(a.journal, "w", encoding="utf-8") as f:
            f.write("\n".join(journal))


if __name__ == "__main__":
    main()
