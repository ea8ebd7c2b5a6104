#include "ledger/ledgerfiles.h"

#include "ledger/helpers.h"

namespace ledger {

std::optional<QString> monthFileName(const QString& account, const QString& yy, const QString& mm, Ext ext) {
  if (!isTwoDigits(account) || !isTwoDigits(yy) || !isTwoDigits(mm)) return std::nullopt;
  return QStringLiteral("G") + account + yy + mm + (ext == Ext::Lower ? QStringLiteral(".d20") : QStringLiteral(".D20"));
}

std::optional<QString> balanceFileName(const QString& account) {
  if (!isTwoDigits(account)) return std::nullopt;
  return QStringLiteral("Z") + account;
}

}  // namespace ledger
