#pragma once
// The whole book as the command line sees it: every month file of every account, read once
// from one listing of the data folder, with the line number of each entry.
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/fieldreader.h"
#include "ledger/ledgerfiles.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace cli {

// One month file of one account.
struct MonthFile {
  QString name;              // the name on disk
  QString account;           // from the name
  ledger::YearMonth month;   // from the name
  bool readable = false;     // decoded as CP932 and every line one three-field record
  int problemLine = 0;       // the line of the first fault (0: the whole file)
  QString problem;           // what is wrong, when not readable
  QString text;              // the decoded file, which the entries point into
  QList<ledger::LedgerLineView> entries;
  QList<int> lineOf;         // the file line (1-based) of each entry
  double net = 0.0;          // the month net, when readable
};

// Reads one month file through the data store.
MonthFile readMonthFile(const ledger::Book& book, const QString& name, const ledger::MonthFileParts& parts);

struct BookContents {
  // Account number -> its month files in month order.
  QMap<QString, QList<MonthFile>> months;
  // Month file names whose month is not 01 to 12 (they hold no month of the book).
  QStringList badMonthNames;
  // Balance files on disk: account number -> name.
  QMap<QString, QString> balanceFiles;
  // Every file name of the folder.
  QStringList allNames;

  // The month file of an account and month, or null.
  const MonthFile* find(const QString& account, int index) const;
};

// Reads the book: lists the data folder once and reads every month file whose month lies in
// [from, to] (both optional, month indexes).
BookContents readBook(const ledger::Book& book, std::optional<int> from = std::nullopt, std::optional<int> to = std::nullopt);

// Whether two amounts are the same money (they travel as decimal texts).
bool sameAmount(double a, double b);

}  // namespace cli
