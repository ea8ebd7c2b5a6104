/*
 * Reads the account list through the book's data store and converts between two-digit account
 * numbers and names; cash is "00" and is answered before the file's lines are consulted.
 */
#include "ledger/accounts.h"

#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/numbers.h"

namespace ledger {

AccountList AccountList::read(const Book& book) {
  const FileLines f = readLines(book, kAccountListFile);
  AccountList list;
  if (!f.ok) {
    // A failed read with no message of its own still names the file, so the user always sees why.
    list.error = f.error.isEmpty() ? QStringLiteral("口座名.datを読めません") : f.error;
    return list;
  }
  list = fromLines(f.lines);
  return list;
}

AccountList AccountList::fromLines(const QStringList& lines) {
  AccountList list;
  list.ok = true;
  list.names = lines;
  return list;
}

QString AccountList::nameOf(const QString& account) const {
  if (!isTwoDigits(account)) return QString();
  const int n = account.toInt();
  if (n == 0) return kCashName;
  // Line n is names[n-1]; value() gives an empty name past the end, e.g. "05" on a three-line
  // list.
  return names.value(n - 1);
}

std::optional<QString> AccountList::numberOf(const QString& name) const {
  if (name.isEmpty()) return std::nullopt;
  if (name == kCashName) return kCashAccount;
  const qsizetype line = names.indexOf(name);
  if (line < 0 || line + 1 > 99) return std::nullopt;
  return twoDigits(int(line + 1));
}

QStringList AccountList::withCash() const {
  QStringList all{kCashName};
  all += names;
  return all;
}

}  // namespace ledger
