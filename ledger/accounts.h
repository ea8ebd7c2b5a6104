#pragma once
// The account list "口座名.dat": the name on line n is account n ("01" for line 1). Cash is
// account "00", named "現金", and is not in the file. Blank lines count: they keep the numbers
// of the lines after them, so that every window, transfer and deletion agrees on which
// account a number means.
#include <QString>
#include <QStringList>
#include <optional>

#include "ledger/book.h"

namespace ledger {

inline const QString kCashName = QStringLiteral("現金");
inline const QString kCashAccount = QStringLiteral("00");
// kMaxAccount: the highest account number the windows and the report look at.
inline constexpr int kMaxAccount = 32;

struct AccountList {
  bool ok = false;     // the file was read
  QString error;       // why not, for the user
  QStringList names;   // the file's lines in order; names[0] is account 01 (may be empty)

  // Reads the account list through the data store.
  static AccountList read(const Book& book);
  // Builds a list from lines as they stand in the file.
  static AccountList fromLines(const QStringList& lines);

  // The number of accounts in the file (cash not counted).
  int count() const { return int(names.size()); }
  // The name of account "00".."99": "現金" for 00, the line's text otherwise; empty when the
  // number is not two digits or past the list's end.
  QString nameOf(const QString& account) const;
  // The number of the account with this name: "00" for "現金", else the first line that holds
  // exactly the name. An empty name names no account.
  std::optional<QString> numberOf(const QString& name) const;
  // "現金" followed by every line: the picker list whose position is the account number.
  QStringList withCash() const;
};

}  // namespace ledger
