#include "entry/monthgrid_logic.h"

#include "entry/startup_logic.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/ledgerfiles.h"
#include "ledger/numbers.h"
#include "ledger/journal.h"

using namespace ledger;

namespace entry {

GridRow noDataRow() {
  return {QStringLiteral("dataなし"), QStringLiteral(" "), QString(), QString(), QString(), QString()};
}

GridRow unreadableMarkerRow() {
  return {QStringLiteral("読込ｴﾗｰ"), QStringLiteral("この月のファイルに読めない行があります"), QString(), QString(),
          QString(), QString()};
}

MonthGrid buildMonthGrid(const ledger::Book& book, const QString& account, const YearMonth& month) {
  MonthGrid grid;
  const auto name = monthFileName(account, month);
  if (!name) {
    grid.rows = {noDataRow()};
    return grid;
  }
  // Decoded once; each row's fields are views into the text until they become its cells, and
  // each amount and category is read once.
  const LedgerTextRead read = readLedgerText(book, *name);
  grid.error = read.error;
  if (!read.exists || (read.complete && read.read.entries.isEmpty())) {
    grid.rows = {noDataRow()};
    return grid;
  }
  // With an unreadable line part-way, only the lines before it are shown: the entries after it
  // are shifted and would show wrong cells.
  const qsizetype shown = read.complete ? read.read.entries.size() : read.read.wellFormedEntries;
  const qsizetype marker = read.complete ? 0 : 1;
  grid.rows.resize(shown + marker);
  double b = 0;
  for (qsizetype i = 0; i < shown; ++i) {
    const LedgerLineView& e = read.read.entries[i];
    const double a = numberReading(e.f3);
    GridRow& row = grid.rows[marker + shown - 1 - i];  // the last line is row 1
    row.reserve(6);
    row.append(sharedDigitText(e.day()));
    row.append(e.product().toString());
    if (isIncomeCategory(e.f2)) {
      b += a;
      row.append(QString());
      row.append(sharedDigitText(e.f2));
      row.append(e.f3.toString());
    } else {
      b -= a;
      row.append(e.f3.toString());
      row.append(sharedDigitText(e.f2));
      row.append(QString());
    }
    row.append(plainForm(b));
  }
  if (read.complete) {
    grid.kind = MonthGrid::Kind::Entries;
    grid.balance = b;
  } else {
    grid.kind = MonthGrid::Kind::Partial;
    grid.rows[0] = unreadableMarkerRow();
  }
  return grid;
}

bool shouldSaveBalance(const MonthGrid& grid, const YearMonth& month) {
  return grid.kind == MonthGrid::Kind::Entries && month == YearMonth::thisMonth();
}

bool saveShownBalance(const ledger::Book& book, const QString& account, const QString& zandakaText, Problems& problems,
                      const BalanceFile* known) {
  const auto name = balanceFileName(account);
  if (!name) return false;
  // Without the file as the caller read it, it is read here: a rebuild of the grid that leaves
  // the balance as it stands writes nothing.
  BalanceFile read;
  if (!known || known->account != account) {
    read = readBalance(book, account);
    known = &read;
  }
  if (known->bytesKnown && !isReadOnly(book)) {
    // Outside an action (a start, an opened book, a month or account chosen, the rebuild after
    // an action was taken back) a file that already holds this balance is left alone, whatever
    // its form (" 1700 " as entries into an account not on screen and the command line write
    // it): rewriting only the form would make a quiet start write, and its journal record would
    // stand in the way of undoing the action before it. Within an action the grid's plain form
    // is written as part of it.
    if (!ledger::operationRunning(book) && known->value && plainForm(*known->value) == zandakaText) return true;
    QByteArray bytes;
    if (encodeCp932(zandakaText + QStringLiteral("\r\n"), &bytes) && bytes == known->bytes) return true;
  }
  ledger::Operation op(book, QStringLiteral("残高の保存 %1").arg(account), ledger::OperationKind::Upkeep);
  const WriteResult w = writeLines(book, *name, {zandakaText});
  if (!w) problems.add(w.error);
  return w.ok;
}

double switchAccountBalance(const ledger::Book& book, const QString& account, Problems& problems) {
  BalanceFile file = readBalance(book, account);
  return switchAccountBalance(book, file, problems);
}

double switchAccountBalance(const ledger::Book& book, BalanceFile& file, Problems& problems) {
  if (file.value) return *file.value;
  ledger::Operation op(book, QStringLiteral("残高の保存 %1").arg(file.account), ledger::OperationKind::Upkeep);
  if (const auto name = balanceFileName(file.account)) {
    const WriteResult w = writeLines(book, *name, {printForm(0)});
    if (!w) problems.add(w.error);
    file.bytesKnown = false;
  }
  return 0.0;
}

}  // namespace entry
