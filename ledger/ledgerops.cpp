#include "ledger/ledgerops.h"

#include <QRegularExpression>

#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"

namespace ledger {

double balanceBroughtForward(const QString& account, const QString& yy, const QString& mm) {
  const auto target = monthIndex(yy, mm);
  if (!target || !isTwoDigits(account)) return 0.0;
  static const QRegularExpression pattern(QStringLiteral("^G(\\d\\d)(\\d\\d)(\\d\\d)\\.d20$"),
                                          QRegularExpression::CaseInsensitiveOption);
  int best = -1;
  QString bestYY, bestMM;
  const QStringList names = listNames([&](const QString& n) { return n.size() == 11 && pattern.match(n).hasMatch(); });
  for (const QString& n : names) {
    const auto m = pattern.match(n);
    if (m.captured(1) != account) continue;
    const auto idx = monthIndex(m.captured(2), m.captured(3));
    if (idx && *idx < *target && *idx > best) {
      best = *idx;
      bestYY = m.captured(2);
      bestMM = m.captured(3);
    }
  }
  if (best < 0) return 0.0;
  return tuki_zandaka(account, bestYY, bestMM, 0.0);
}

bool ensureMonthFile(const QString& account, const QString& yy, const QString& mm, Problems& problems) {
  const auto name = monthFileName(account, yy, mm, Ext::Upper);
  if (!name) {
    problems.add(QStringLiteral("口座番号・年・月は2桁の数字で指定してください"));
    return false;
  }
  if (fileExists(*name)) return true;
  const double carried = balanceBroughtForward(account, yy, mm);
  const WriteResult w = writeLines(*name, {carryOverLine(mm, blankOrMinus(carried))});
  if (!w) problems.add(w.error);
  return w.ok;
}

bool appendToMonth(const QString& account, const QString& yy, const QString& mm, const QStringList& lines,
                   Problems& problems) {
  if (!ensureMonthFile(account, yy, mm, problems)) return false;
  const WriteResult w = appendLines(*monthFileName(account, yy, mm, Ext::Upper), lines);
  if (!w) problems.add(w.error);
  return w.ok;
}

}  // namespace ledger
