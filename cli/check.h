#pragma once
// Checking the whole book, and mending the carry-over chain through the roll-forward.
#include <QList>
#include <QString>
#include <QStringList>
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace cli {

// One thing wrong with the book: the file, its line (0 when it concerns the whole file) and
// what is wrong.
struct Finding {
  QString file;
  int line = 0;
  QString what;
  // "FILE:LINE: what" (or "FILE: what" when no line applies).
  QString text() const;
};

struct CheckResult {
  QList<Finding> findings;
  int filesChecked = 0;
  // Accounts whose carry-over chain or balance file is wrong, with the month the roll-forward
  // has to start from to mend them.
  struct Mend {
    QString account;
    ledger::YearMonth month;
  };
  QList<Mend> mends;
};

// Checks every data file of the book. Reads only.
CheckResult checkBook(const ledger::Book& book);

// What a repair did.
struct RepairResult {
  QStringList changed;   // files the roll-forward changed or created, in order
  QStringList problems;  // what the roll-forward reported
};

// Runs the roll-forward of each account the check found wrong, from the month it names, and
// lists the files that changed.
RepairResult repairBook(const ledger::Book& book, const CheckResult& check);

}  // namespace cli
