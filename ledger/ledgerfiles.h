#pragma once
// Names of the month ledger and balance files, formed from a month and a checked two-digit
// account number, and the one reading of a month file's name that every listing of the book
// uses. The month's two-digit texts are made here and nowhere else on the way to a file.
#include <QString>
#include <QStringView>
#include <optional>

#include "ledger/yearmonth.h"

namespace ledger {

// Letter case of the ".d20" extension the caller forms; both name the same file.
enum class Ext { Lower, Upper };

// "G" + account + YY + MM + ".d20"; empty when the account is not exactly two digits.
std::optional<QString> monthFileName(const QString& account, const YearMonth& month, Ext ext = Ext::Lower);

// "Z" + account; empty when the account is not exactly two digits.
std::optional<QString> balanceFileName(const QString& account);

// What the name of a month file says: "G" + account + YY + MM + ".d20", each part two ASCII
// digits, the letters in any case ("g002405.D20" too).
struct MonthFileParts {
  QString account;  // "00".."99"
  QString yy;
  QString mm;       // as written: "00" and "13" are read too, though they name no month
  int accountNumber = 0;
  // The month by the century rule; empty when MM is not 01 to 12.
  std::optional<YearMonth> month;
};

// The parts of a month file's name; empty when the name is not of that form.
std::optional<MonthFileParts> parseMonthFileName(QStringView name);

}  // namespace ledger
