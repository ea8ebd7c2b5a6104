#include "ledger/rollforward.h"

#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/numbers.h"

namespace ledger {

double tuki_zandaka(const QString& account, const QString& yy, const QString& mm, double fallback) {
  const auto name = monthFileName(account, yy, mm);
  if (!name) return fallback;
  const LedgerRead read = readLedger(*name);
  if (!read.complete) return fallback;
  return monthNet(read.entries);
}

bool kurikosi_kaki(const QString& account, const QString& yy, const QString& mm, double balance,
                   Problems& problems, double* net) {
  const auto name = monthFileName(account, yy, mm);
  if (!name) return false;
  const QString carried = blankOrMinus(balance);
  removeFile(kScratchFile);

  if (!fileExists(*name)) {
    const WriteResult w = writeLines(*name, {carryOverLine(mm, carried)});
    if (!w) problems.add(w.error);
    if (w.ok && net) *net = balance;
    return w.ok;
  }

  const LedgerRead read = readLedger(*name);
  if (!read.complete) {
    problems.add(read.error + QStringLiteral("。このファイルの繰越は更新していません。"));
    return false;
  }
  QStringList lines;
  lines.reserve(read.entries.size() + 1);
  QList<LedgerEntry> written;
  written.reserve(read.entries.size() + 1);
  bool seen = false;
  for (const LedgerEntry& e : read.entries) {
    LedgerEntry out = e;
    if (isCarryOverField(e.f1)) {
      out.f3 = carried;
      seen = true;
    }
    lines.append(out.f1 + QLatin1Char(',') + out.f2 + QLatin1Char(',') + out.f3);
    written.append(out);
  }
  if (!seen) {
    lines.append(carryOverLine(mm, carried));
    written.append(LedgerEntry{mm + QStringLiteral("01繰越"), QStringLiteral("1"), carried});
  }

  // "file.tmp" keeps a copy of the rewritten month, as it always has.
  writeLines(kScratchFile, lines);
  const WriteResult w = writeLines(*name, lines);
  if (!w) problems.add(w.error);
  if (w.ok && net) *net = monthNet(written);
  return w.ok;
}

bool zandaka_hozon(const QString& account, double balance, Problems& problems) {
  const auto name = balanceFileName(account);
  if (!name) return false;
  const WriteResult w = writeLines(*name, {printForm(balance)});
  if (!w) problems.add(w.error);
  return w.ok;
}

void zandaka_kousin(const QString& account, const QString& yy, const QString& mm, Problems& problems) {
  const auto start = monthIndex(yy, mm);
  const auto stop = todayMonthIndex();
  if (!start || !stop || !balanceFileName(account)) return;
  if (*start > *stop) return;

  QString y = yy;
  QString m = mm;
  // The start month's own file: an unreadable one counts as 0, and the user hears of it.
  const LedgerRead first = readLedger(*monthFileName(account, y, m));
  if (first.exists && !first.complete) problems.add(first.error);
  double v = first.complete ? monthNet(first.entries) : 0.0;
  for (int step = *start; step < *stop; ++step) {
    plus_nengatu(y, m);
    // The net of the month as rewritten; a month left as it was is read as it stands.
    double net = 0.0;
    v = kurikosi_kaki(account, y, m, v, problems, &net) ? net : tuki_zandaka(account, y, m, v);
  }
  zandaka_hozon(account, v, problems);
}

}  // namespace ledger
