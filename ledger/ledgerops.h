#pragma once
// Ledger operations that several windows share.
#include <QString>
#include <QStringList>

#include "ledger/problems.h"

namespace ledger {

// The balance brought forward into month YY/MM of an account: the net of the latest month
// before it that has a file, or 0 when there is none.
double balanceBroughtForward(const QString& account, const QString& yy, const QString& mm);

// Makes sure the account's month file YY/MM exists. A missing one is created holding its
// carry-over line with the balance brought forward, so that the months before it are not lost
// from the balance. Returns false (with the reason) when it could not be created.
bool ensureMonthFile(const QString& account, const QString& yy, const QString& mm, Problems& problems);

// Appends ledger lines to the account's month file YY/MM in one atomic step, creating the file
// first as ensureMonthFile does. Returns false (nothing appended) on failure.
bool appendToMonth(const QString& account, const QString& yy, const QString& mm, const QStringList& lines,
                   Problems& problems);

}  // namespace ledger
