/*
 * Forms month-file and balance-file names from a two-digit account and reads a month file's name
 * back into its parts, accepting either letter case for "G" and the extension since the forming
 * side can write either.
 */
#include "ledger/ledgerfiles.h"

#include "ledger/helpers.h"

namespace ledger {

std::optional<QString> monthFileName(const QString& account, const YearMonth& month, Ext ext) {
  if (!isTwoDigits(account)) return std::nullopt;
  return QStringLiteral("G") + account + month.yymm() + (ext == Ext::Lower ? QStringLiteral(".d20") : QStringLiteral(".D20"));
}

std::optional<QString> balanceFileName(const QString& account) {
  if (!isTwoDigits(account)) return std::nullopt;
  return QStringLiteral("Z") + account;
}

std::optional<MonthFileParts> parseMonthFileName(QStringView name) {
  // "G" six digits ".d20": eleven characters, checked in place without a pattern.
  if (name.size() != 11) return std::nullopt;
  if (name[0] != QLatin1Char('G') && name[0] != QLatin1Char('g')) return std::nullopt;
  // Positions 1 to 6 must be ASCII digits; together with the fixed letters and the length of
  // eleven, any other name yields empty.
  for (qsizetype i = 1; i <= 6; ++i)
    if (name[i] < QLatin1Char('0') || name[i] > QLatin1Char('9')) return std::nullopt;
  if (name[7] != QLatin1Char('.') || (name[8] != QLatin1Char('d') && name[8] != QLatin1Char('D')) ||
      name[9] != QLatin1Char('2') || name[10] != QLatin1Char('0'))
    return std::nullopt;
  MonthFileParts parts;
  parts.account = name.mid(1, 2).toString();
  parts.yy = name.mid(3, 2).toString();
  parts.mm = name.mid(5, 2).toString();
  // The digits are checked above, so each character minus '0' is 0 to 9: "07" gives 0 * 10 + 7 =
  // 7.
  parts.accountNumber = (name[1].unicode() - u'0') * 10 + (name[2].unicode() - u'0');
  parts.month = YearMonth::fromTexts(parts.yy, parts.mm);
  return parts;
}

}  // namespace ledger
