/*
 * Builds a fixture book on disk and the multi-file actions the whole-action tests run against it.
 * writeBook writes the account list, the category menu, a one-line settings file and 27 months of
 * three account files as CP932 lines ending in CR LF. It then rolls all three accounts forward
 * inside one operation and removes the journal folder. snapshot and restore capture and reset the
 * folder's top-level files, so each action can start again from the same bytes. Each action opens
 * its own ledger::Operation named as its window handler names it, runs one logic call, and returns
 * true only when that call reports success with no problems.
 */
#include "common/book.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "backup/backup_logic.h"
#include "import/import_logic.h"

#include "entry/editing_logic.h"
#include "entry/monthgrid_logic.h"
#include "ledger/newentry.h"
#include "entry/receipt_logic.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/journal.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"
#include "recurring/recurring_logic.h"
#include "settings/settings_logic.h"


// The month of two two-digit texts that name one (the fixtures' months).
static ledger::YearMonth monthOf(const QString& yy, const QString& mm) { return *ledger::YearMonth::fromTexts(yy, mm); }

namespace testbook {
namespace {

// Each line is encoded with its own CR LF, so every line ends with CR LF, including the last. The
// encoded pieces are joined in order into the bytes of one whole file.
QByteArray cp932Lines(const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) {
    QByteArray b;
    ledger::encodeCp932(l + QStringLiteral("\r\n"), &b);
    out += b;
  }
  return out;
}

// A QFile opened WriteOnly is truncated, so writing a name twice leaves only the second content.
// An open failure ends the test process through qFatal instead of leaving a fixture that is only
// half written.
void put(const ledger::Book& book, const QString& name, const QStringList& lines) {
  QFile f(book.filePath(name));
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the fixture");
  f.write(cp932Lines(lines));
}

// Only the last two digits name a year in the file names; for example, 2024 % 100 = 24 gives "24".
QString yyOf(int year) { return ledger::twoDigits(year % 100); }

// The grid rows of a month, as the window shows them.
entry::MonthGrid gridOf(const ledger::Book& book, const QString& account, const QString& yy, const QString& mm) {
  // Builds the same grid the window would show, so the row numbers and cells the actions pass back
  // match what buildMonthGrid reads from the files.
  return entry::buildMonthGrid(book, account, monthOf(yy, mm));
}

// The row (1-based) whose product cell is `product`, or 0.
int rowOf(const entry::MonthGrid& g, const QString& product) {
  // Cell 1 of a grid row is the product. The first match wins and is returned as r + 1, because
  // the entry calls take 1-based rows; 0 means the product is not shown.
  for (int r = 0; r < g.rows.size(); ++r)
    if (g.rows[r].value(1) == product) return r + 1;
  return 0;
}

}  // namespace

// With today at 2026-05-15, the fixture's last month, 2026/05, is the current month, and 2024/05
// lies 24 months back.
void setFixtureToday() {
  ledger::setToday(QDate(2026, 5, 15));
}

// Today is set first, so the writes and the roll-forward below run against the fixture's date and
// not the machine's.
void writeBook(const ledger::Book& book) {
  setFixtureToday();
  // The list names accounts 01 and 02 only; account 00 goes by 現金 in the actions and transfer
  // lines and is not written here.
  put(book, QStringLiteral("口座名.dat"), {QStringLiteral("銀行"), QStringLiteral("カード")});
  QStringList menu = {QStringLiteral("収入,給料,賞与"), QStringLiteral("食費,パン,米,牛乳")};
  // Twelve placeholder lines, 支出3 through 支出14, sit between the two named lines and the two
  // transfer lines, making 16 menu lines in all.
  for (int n = 3; n <= 14; ++n) menu.append(QStringLiteral("支出%1,").arg(n));
  menu.append(QStringLiteral("移動→先,振替"));
  menu.append(QStringLiteral("移動←元,振替"));
  put(book, QStringLiteral("menuna.dat"), menu);
  put(book, QStringLiteral("shohizei.txt"), {QStringLiteral("8")});
  // The loop runs from 2024/03 through 2026/05: 10 months of 2024, 12 of 2025 and 5 of 2026, so 27
  // files per account.
  int y = 2024, m = 3;
  while (y < 2026 || (y == 2026 && m <= 5)) {
    const QString mm = ledger::twoDigits(m);
    // For y = 2024 and m = 3 this gives "2403.D20", so account 00's file is G002403.D20.
    const QString name = QStringLiteral("%1%2.D20").arg(yyOf(y), mm);
    // Every line starts with the month and the day. Account 00 gets a zero carry-over on the 1st
    // and a transfer out to 銀行 in category 15 on the 5th, which the deletion action finds by its
    // product text.
    put(book, QStringLiteral("G00") + name, {mm + QStringLiteral("01繰越,1,0"), mm + QStringLiteral("03パン,2, 198"),
                                       mm + QStringLiteral("05振替>銀行,15, 500"),
                                       mm + QStringLiteral("25給料,1, 3000")});
    // This is the other half of account 00's transfer: 振替<現金 in category 16, with the same day and
    // amount of 500.
    put(book, QStringLiteral("G01") + name, {mm + QStringLiteral("01繰越,1,0"), mm + QStringLiteral("05振替<現金,16, 500"),
                                       mm + QStringLiteral("08米,2, 1200")});
    // The 20th is written before the 10th, so the card's months are out of date order and
    // sortTwoYearsBack has something to change.
    put(book, QStringLiteral("G02") + name, {mm + QStringLiteral("01繰越,1,0"), mm + QStringLiteral("20牛乳,2, 150"),
                                       mm + QStringLiteral("10パン,2, 120")});
    // After month 12 the month wraps to 1 and the year moves on; the while condition stops the
    // loop after 2026/05.
    if (++m == 13) {
      m = 1;
      ++y;
    }
  }
  // Carry-overs and balance files as the program keeps them.
  ledger::Problems problems;
  {
    // The operation lives in its own block, so it ends before the problem check and before the
    // journal folder is removed. All three accounts are rolled forward from 2024/03, which fills
    // the carry-overs and the balance files of every later month.
    ledger::Operation op(book, QStringLiteral("fixture"));
    for (const QString& a : {QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02")})
      ledger::rollForward(book, a, monthOf(QStringLiteral("24"), QStringLiteral("03")), problems);
  }
  // Any roll-forward problem ends the process, so no test ever runs on a fixture with wrong
  // carry-overs.
  if (!problems.empty()) qFatal("fixture roll-forward: %s", qPrintable(problems.text()));
  // The fixture starts without a history of actions.
  QDir(book.filePath(ledger::kJournalFolder)).removeRecursively();
}

// Lists only the top-level files, hidden and system ones included. Subfolders such as the journal
// folder are not captured, and a file that cannot be read ends the process.
Folder snapshot(const ledger::Book& book) {
  Folder f;
  const QStringList names = QDir(book.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& n : names) {
    QFile file(book.filePath(n));
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(n));
    f.insert(n, file.readAll());
  }
  return f;
}

// The journal folder goes first, then every top-level file, so files that an action created and
// the snapshot lacks are gone too. ledger::forgetListing is called before the saved bytes are
// written back.
void restore(const ledger::Book& book, const Folder& folder) {
  QDir(book.filePath(ledger::kJournalFolder)).removeRecursively();
  const QStringList names = QDir(book.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& n : names) QFile::remove(book.filePath(n));
  ledger::forgetListing(book);
  for (auto it = folder.cbegin(); it != folder.cend(); ++it) {
    QFile f(book.filePath(it.key()));
    // A short write counts as a failure as well as a failed open, so a restore either writes every
    // saved byte or ends the process.
    if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size()) qFatal("cannot restore");
  }
}

// Renames the 3rd's パン line in account 00's 2024/05 to 食パン and changes its amount cell from 198 to
// 250. That changes the month's total and so the carry-overs of the 24 months from 2024/06 to
// 2026/05.
bool editTwoYearsBack(const ledger::Book& book) {
  ledger::Operation op(book, QStringLiteral("修正 0503パン"));
  const entry::MonthGrid g = gridOf(book, QStringLiteral("00"), QStringLiteral("24"), QStringLiteral("05"));
  const int row = rowOf(g, QStringLiteral("パン"));
  // When the grid shows no パン row, the action reports failure without writing anything.
  if (row == 0) return false;
  QStringList cells = g.rows[row - 1];
  cells[1] = QStringLiteral("食パン");
  cells[2] = QStringLiteral("250");
  // The shown row count goes with the new cells, from the same grid the row number came from.
  const entry::Outcome o = entry::rewriteRow(book, QStringLiteral("00"), monthOf(QStringLiteral("24"), QStringLiteral("05")), row,
                                         int(g.rows.size()), cells);
  return o.changed && o.messages.isEmpty();
}

// Deletes account 00's transfer line to 銀行 in 2024/05. The partner line 振替<現金 in account 01's
// month must go with it.
bool deleteTransferTwoYearsBack(const ledger::Book& book) {
  ledger::Operation op(book, QStringLiteral("削除 0505振替>銀行"));
  const entry::MonthGrid g = gridOf(book, QStringLiteral("00"), QStringLiteral("24"), QStringLiteral("05"));
  const int row = rowOf(g, QStringLiteral("振替>銀行"));
  if (row == 0) return false;
  entry::DeleteRequest r;
  r.account = QStringLiteral("00");
  // 現金 is the name account 00 goes by; it is not in the account list file.
  r.accountName = QStringLiteral("現金");
  r.month = monthOf(QStringLiteral("24"), QStringLiteral("05"));
  r.row = row;
  // The shown row count and the cells come from the same grid as the row number. deleteRow refuses
  // when these no longer match the file.
  r.shownRows = int(g.rows.size());
  r.cells = g.rows[row - 1];
  const entry::Outcome o = entry::deleteRow(book, r);
  return o.changed && o.messages.isEmpty();
}

// Records a 700 transfer out, category 15, from account 00 to account 2 (カード) on 2024-05-20. The
// amount carries a leading space, as the amounts in the fixture files do.
bool transferTwoYearsBack(const ledger::Book& book) {
  ledger::Operation op(book, QStringLiteral("入力 0520振替"));
  ledger::NewEntry e;
  e.month = ledger::YearMonth::fromTexts(QStringLiteral("24"), QStringLiteral("05"));
  e.day = QStringLiteral("20");
  e.product = QStringLiteral("振替");
  e.category = QStringLiteral("15");
  e.amount = QStringLiteral(" 700");
  e.account = 0;
  e.accountName = QStringLiteral("現金");
  e.partner = 2;
  e.partnerName = QStringLiteral("カード");
  ledger::Problems problems;
  const ledger::EntryResult r = ledger::recordEntry(book, e, problems);
  return r.outcome == ledger::EntryResult::Outcome::Recorded && problems.empty();
}

// Registers four receipt lines into account 1 on 2024-05-12. The first three reuse products from
// the menu's second line, and the last is in another category.
bool receiptTwoYearsBack(const ledger::Book& book) {
  ledger::Operation op(book, QStringLiteral("レシート一括処理 0512"));
  const QStringList lines = {entry::receiptLineText(QStringLiteral("2"), QStringLiteral("パン"), 216),
                             entry::receiptLineText(QStringLiteral("2"), QStringLiteral("米"), 1620),
                             entry::receiptLineText(QStringLiteral("2"), QStringLiteral("牛乳"), 194),
                             entry::receiptLineText(QStringLiteral("3"), QStringLiteral("洗剤"), 300)};
  ledger::Problems problems;
  const entry::ReceiptRegistration r = entry::registerReceipt(book, 1, monthOf(QStringLiteral("24"), QStringLiteral("05")),
                                                              QStringLiteral("12"), lines, problems);
  return r.outcome == entry::ReceiptRegistration::Outcome::Registered && problems.empty();
}

// The text holds three names, one per line; the new third name, 財布, becomes the book's fourth
// account after cash.
bool saveAccountsAddingOne(const ledger::Book& book) {
  ledger::Operation op(book, QStringLiteral("口座名の保存"));
  const settings::SaveOutcome o = settings::saveAccountList(book, QStringLiteral("銀行\nカード\n財布\n"), 32);
  return o.saved && o.refusal.isEmpty() && o.problems.empty();
}

bool sortTwoYearsBack(const ledger::Book& book) {
  ledger::Operation op(book, QStringLiteral("ソート 24/05 カード"));
  // The card's months hold the 20th before the 10th.
  const entry::Outcome o = entry::sortMonth(book, QStringLiteral("02"), monthOf(QStringLiteral("24"), QStringLiteral("05")));
  return o.changed && o.messages.isEmpty();
}

// Runs three recurring lines for 2024/05. The success check expects exactly three lines written,
// and the third line names account 02 as a partner.
bool recurringRunTwoYearsBack(const ledger::Book& book) {
  ledger::Operation op(book, QStringLiteral("引去処理 2024/05"));
  const QStringList list = {QStringLiteral("00,現金,毎月,27,電気,05,4200"),
                            QStringLiteral("01,銀行,05,26,保険,06,12000"),
                            QStringLiteral("01,銀行,毎月,28,積立,15,5000,02,カード")};
  const recurring::RunResult r = recurring::runMonth(book, list, QStringLiteral("2024"), QStringLiteral("05"));
  return r.refusal.isEmpty() && r.written == 3 && r.problems.empty();
}

// Records 230 of パン in account 00 on the fixture's today, 2026-05-15, within the current month.
bool entryThisMonth(const ledger::Book& book) {
  ledger::Operation op(book, QStringLiteral("入力 0515パン"));
  ledger::NewEntry e;
  e.month = ledger::YearMonth::fromTexts(QStringLiteral("26"), QStringLiteral("05"));
  e.day = QStringLiteral("15");
  e.product = QStringLiteral("パン");
  e.category = QStringLiteral("2");
  e.amount = QStringLiteral(" 230");
  e.account = 0;
  e.accountName = QStringLiteral("現金");
  ledger::Problems problems;
  const ledger::EntryResult r = ledger::recordEntry(book, e, problems);
  // The window rebuilds the grid after the entry and saves this month's balance.
  const entry::MonthGrid g = gridOf(book, QStringLiteral("00"), QStringLiteral("26"), QStringLiteral("05"));
  // As in the window, the balance is saved only when shouldSaveBalance accepts the rebuilt grid
  // for 2026/05. Its problems go into the same list as the entry's, so a failed balance save also
  // fails the action.
  if (entry::shouldSaveBalance(g, monthOf(QStringLiteral("26"), QStringLiteral("05"))))
    entry::saveShownBalance(book, QStringLiteral("00"), ledger::plainForm(g.balance), problems);
  return r.outcome == ledger::EntryResult::Outcome::Recorded && problems.empty();
}

// Restores a backup of another state of the book, passing a folder outside the book for the backup
// the restore writes first. Success needs both ok and changed.
bool restoreBackupOfAnotherState(const ledger::Book& book) {
  // The backup to restore is made once, outside the book, of a copy of the fixture book that an
  // edit 24 months back and a fourth account changed; the backup the restore writes first goes
  // there too. So the restore changes the carry-overs of 24 months, the balance files and the
  // account list of the book, and writes nothing else into it.
  static QTemporaryDir outside;
  static QString zip;
  // An empty path means nothing has been built yet. A failure before the zip is set leaves it
  // empty, so the next call tries the whole build again.
  if (zip.isEmpty()) {
    const ledger::Book other = ledger::Book::at(outside.filePath(QStringLiteral("other")));
    if (!QDir().mkpath(other.folder())) return false;
    // writeBook also sets the fixture's today, so the other book is built exactly like the one
    // under test before its two changes.
    writeBook(other);
    if (!editTwoYearsBack(other) || !saveAccountsAddingOne(other)) return false;
    const backup::BackupResult made =
        backup::writeBackup(other, outside.filePath(QStringLiteral("zips")), 5, QDateTime::currentDateTime());
    if (!made.ok) return false;
    zip = made.path;
  }
  const backup::RestoreResult r =
      backup::restore(book, zip, outside.filePath(QStringLiteral("before")), 2, QDateTime::currentDateTime());
  return r.ok && r.changed;
}

bool importStatementTwoYearsBack(const ledger::Book& book) {
  // A bank statement listed newest first: a line already in the book (the 8th's rice), lines
  // 24 months back and in later months, a transfer to the card, and a category remembered.
  auto line = [](int number, int y, int m, int d, const QString& description, qint64 amount,
                 statement::Direction direction = statement::Direction::Out) {
    // Each statement line's text is the same as its description.
    statement::Line l;
    l.number = number;
    l.date = QDate(y, m, d);
    l.description = description;
    l.amount = amount;
    l.direction = direction;
    l.text = description;
    return l;
  };
  statement::Statement st;
  st.ok = true;
  st.lines = {line(1, 2026, 5, 12, QStringLiteral("ｽｰﾊﾟｰ"), 1800), line(2, 2025, 1, 9, QStringLiteral("ｶﾞｽﾀﾞｲ"), 4200),
              line(3, 2024, 5, 30, QStringLiteral("ｷﾕｳﾖ"), 250000, statement::Direction::In),
              line(4, 2024, 5, 21, QStringLiteral("ATM"), 10000), line(5, 2024, 5, 8, QStringLiteral("ｺﾒ"), 1200),
              line(6, 2024, 5, 6, QStringLiteral("ﾃﾞﾝｷﾀﾞｲ"), 3100)};
  importing::Plan plan = importing::planImport(book, st, importing::Options{QStringLiteral("01"), std::nullopt});
  if (!plan.ok || plan.count(importing::State::Add) != 5 || plan.count(importing::State::Present) != 1) return false;
  importing::setTransfer(plan, 3, QStringLiteral("02"));
  if (!importing::setCategory(plan, 1, 5) || !importing::setRemember(plan, 1, true)) return false;
  const importing::ApplyResult r = importing::applyPlan(book, plan);
  // The five added lines must be the five the plan marked to add.
  return r.ok && r.added == 5 && r.problems.empty();
}

// Ten named actions, each paired with its function, so a test can run every one in turn on a fresh
// copy of the fixture.
QList<Action> actions() {
  return {{QStringLiteral("edit 24 months back"), editTwoYearsBack},
          {QStringLiteral("delete with partner 24 months back"), deleteTransferTwoYearsBack},
          {QStringLiteral("transfer 24 months back"), transferTwoYearsBack},
          {QStringLiteral("receipt of four lines 24 months back"), receiptTwoYearsBack},
          {QStringLiteral("settings save adding an account"), saveAccountsAddingOne},
          {QStringLiteral("sort 24 months back"), sortTwoYearsBack},
          {QStringLiteral("recurring run with a transfer 24 months back"), recurringRunTwoYearsBack},
          {QStringLiteral("entry this month"), entryThisMonth},
          {QStringLiteral("restore of a backup"), restoreBackupOfAnotherState},
          {QStringLiteral("import of a statement 24 months back"), importStatementTwoYearsBack}};
}

}  // namespace testbook
