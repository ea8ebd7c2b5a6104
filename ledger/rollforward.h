#pragma once
// The balance roll-forward: after a month of an account changes, the carry-over lines of the
// following months up to this month are recomputed and the balance file saved.
#include <QString>

#include "ledger/problems.h"

namespace ledger {

// tuki_zandaka: the month net of the account's month file YY/MM; `fallback` when the file is
// missing or cannot be read to its end.
double tuki_zandaka(const QString& account, const QString& yy, const QString& mm, double fallback);

// kurikosi_kaki: sets the carry-over line of the account's month file YY/MM to the balance,
// creating the file when it is missing. A file that cannot be read is left exactly as it was.
// Returns false (with the reason in `problems`) when the file was not updated; when it was, and
// `net` is given, sets it to the month net of the file as written.
bool kurikosi_kaki(const QString& account, const QString& yy, const QString& mm, double balance,
                   Problems& problems, double* net = nullptr);

// zandaka_hozon: writes the balance file "Z" + account holding the balance in the print form.
bool zandaka_hozon(const QString& account, double balance, Problems& problems);

// zandaka_kousin: rolls the account forward from month YY/MM to the stop month (this month by
// the clock) and saves its balance. It never steps past the stop month: a start month after
// it, or a month text that is not a month, changes nothing.
void zandaka_kousin(const QString& account, const QString& yy, const QString& mm, Problems& problems);

}  // namespace ledger
