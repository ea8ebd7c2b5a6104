/*
 * Opens a book folder and reads or prepares the files the main window needs at start.
 * openBookFolder checks the folder, sets the book read-only when it cannot be written, removes
 * leftover temporaries, runs recovery and gathers sync-conflict copies, in that order, before
 * anything else reads the book. firstRunSetup and newMonthSetup then write zero balance files and
 * carry-over month files, each only where the file is missing or unreadable, adding write failures
 * to Problems. readBalance keeps a balance file's bytes together with its value, and the name
 * readers return nullopt when their file cannot be read. Recent books are a list of folders kept
 * in QSettings under one key.
 */
#include "entry/startup_logic.h"

#include "ledger/syncconflicts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/journal.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/numbers.h"
#include "settings/starterbook_logic.h"

using namespace ledger;

namespace entry {

std::optional<double> readBalanceFile(const ledger::Book& book, const QString& account) {
  return readBalance(book, account).value;
}

BalanceFile readBalance(const ledger::Book& book, const QString& account) {
  BalanceFile out;
  out.account = account;
  const auto name = balanceFileName(account);
  // An account with no balance file name gives bytesKnown false and no value.
  if (!name) return out;
  FileBytes fb = readBytes(book, *name);
  if (!fb.ok) return out;
  out.bytesKnown = true;
  out.bytes = std::move(fb.bytes);
  QString text;
  // Bytes that do not decode as CP932 stay known, but no value is read from them.
  if (!decodeCp932(out.bytes, &text)) return out;
  const QStringList fields = readFields(text);
  if (fields.isEmpty()) return out;  // an empty file has no first field to read
  out.value = numberReading(fields.first());
  return out;
}

bool firstRunSetup(const ledger::Book& book, Problems& problems) {
  const FileLines accounts = readLines(book, kAccountListFile);
  // The account list is read before the Operation opens, so an unreadable list returns false and
  // nothing is written.
  if (!accounts.ok) return false;
  ledger::Operation op(book, QStringLiteral("起動時の準備"));
  auto writeZero = [&](const QString& account) {
    // A balance file that reads keeps its value; a missing or unreadable one is written with 0 in
    // the print form.
    if (readBalanceFile(book, account)) return;
    const WriteResult w = writeLines(book, *balanceFileName(account), {printForm(0)});
    if (!w) problems.add(w.error);
  };
  writeZero(QStringLiteral("00"));
  // Account numbers run from 1 up to the number of list lines, capped at 99: a list of 3 lines
  // gives 01, 02 and 03 besides 00.
  for (int n = 1; n <= accounts.lines.size() && n <= 99; ++n) writeZero(twoDigits(n));
  return true;
}

bool cashMonthFileExists(const ledger::Book& book, const YearMonth& month) {
  const auto name = monthFileName(QStringLiteral("00"), month, Ext::Upper);
  return name && fileExists(book, *name);
}

double newMonthSetup(const ledger::Book& book, const YearMonth& month, int maxAccount, Problems& problems) {
  return newMonthSetup(book, month, maxAccount, readBalanceFile(book, QStringLiteral("00")), problems);
}

double newMonthSetup(const ledger::Book& book, const YearMonth& month, int maxAccount,
                     std::optional<double> cashBalance, Problems& problems) {
  ledger::Operation op(book, QStringLiteral("起動時の準備"));
  auto writeCarry = [&](const QString& account, double balance) {
    const auto name = monthFileName(account, month, Ext::Upper);
    if (!name || fileExists(book, *name)) return;  // an existing month keeps its entries
    const WriteResult w = writeLines(book, *name, {carryOverLine(month, plainForm(balance))});
    if (!w) problems.add(w.error);
  };
  // An unreadable cash balance carries 0, and the cash month file is still written with it.
  const double cash = cashBalance.value_or(0.0);
  writeCarry(QStringLiteral("00"), cash);
  for (int n = 1; n <= maxAccount; ++n) {
    const QString account = twoDigits(n);
    // An account whose balance file does not read gets no month file at all, not even one carrying
    // 0.
    if (const auto v = readBalanceFile(book, account)) writeCarry(account, *v);
  }
  return cash;
}

std::optional<QStringList> readAccountNames(const ledger::Book& book) {
  const AccountList list = AccountList::read(book);
  if (!list.ok) return std::nullopt;
  return list.names;
}

std::optional<QStringList> readPartnerNames(const ledger::Book& book) {
  // Whole lines, blank ones included, so that a position is the account number.
  const AccountList list = AccountList::read(book);
  if (!list.ok) return std::nullopt;
  return list.withCash();
}

std::optional<QStringList> readCategoryNames(const ledger::Book& book) {
  const CategoryMenu menu = CategoryMenu::read(book);
  if (!menu.ok) return std::nullopt;
  return menu.names();
}

std::optional<QString> readTaxRate(const ledger::Book& book) {
  const FileText f = readText(book, kTaxRateFile);
  if (!f.ok || f.text.isEmpty()) return std::nullopt;
  return firstField(f.text);
}

QString todayCaption() {
  static const char* const weekdayNames[] = {"日", "月", "火", "水", "木", "金", "土"};
  const QDate d = today();
  // Sunday 7 % 7 gives 0, which is "日"; Monday 1 gives "月", so the table starts on Sunday.
  const int weekday = d.dayOfWeek() % 7;  // Qt: Monday 1 .. Sunday 7; here Sunday first
  return d.toString(QStringLiteral("yy/MM/dd")) + QStringLiteral(" (") + QString::fromUtf8(weekdayNames[weekday]) +
         QStringLiteral(")");
}

QString defaultDataFolder() { return QDir::home().filePath(QStringLiteral("quilmo-data")); }

QString prepareDefaultBook(ledger::Problems& problems) {
  const QString folder = defaultDataFolder();
  // mkpath runs only when nothing exists at the path; a path that exists as a file falls through
  // to dataFolderProblem.
  if (!QFileInfo(folder).exists() && !QDir().mkpath(folder))
    return QStringLiteral("データフォルダー「%1」を作れません").arg(folder);
  if (const QString p = dataFolderProblem(folder); !p.isEmpty()) return p;
  settings::seedStarterBook(ledger::Book::at(folder), problems);
  return QString();
}

OpenedBook openBookFolder(const QString& folder) {
  OpenedBook out;
  // A relative or dotted path is made absolute and cleaned before checking, so the book is named
  // by one absolute path.
  const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
  out.problem = dataFolderProblem(absolute);
  if (!out.problem.isEmpty()) return out;
  out.book = ledger::Book::at(absolute);
  out.writeProblem = ledger::folderWriteProblem(out.book);
  // A folder the program cannot write is opened read-only: the book can be looked at, and every
  // change is refused with one message instead of failing file by file.
  ledger::setReadOnly(out.book, !out.writeProblem.isEmpty());
  // Temporary files of writes that a crash or a kill interrupted are of no use to anyone.
  ledger::removeLeftoverTemporaries(out.book);
  // Recovery runs after the temporaries are removed and after the read-only flag is set.
  out.recoveryMessage = ledger::recoverInterrupted(out.book).message;
  out.syncConflictMessage = ledger::syncConflictMessage(ledger::syncConflictCopies(out.book));
  return out;
}

namespace {
const QString kRecentKey = QStringLiteral("recentBooks");
}  // namespace

QStringList recentBooks() {
  QStringList out;
  // Stored order is kept; entries that are no longer folders and repeats are skipped, and at most
  // kRecentBooks are taken.
  for (const QString& f : QSettings().value(kRecentKey).toStringList())
    if (QFileInfo(f).isDir() && !out.contains(f) && out.size() < kRecentBooks) out.append(f);
  return out;
}

void rememberRecentBook(const QString& folder) {
  if (folder.isEmpty()) return;
  QSettings settings;
  const QStringList before = settings.value(kRecentKey).toStringList();
  QStringList list = before;
  // Removing every copy before prepending keeps the folder once: [B,A,C] with A opened gives
  // [A,B,C].
  list.removeAll(folder);
  list.prepend(folder);
  while (list.size() > kRecentBooks) list.removeLast();
  // Opening the book that is already first changes nothing: the settings file is not written.
  if (list != before) settings.setValue(kRecentKey, list);
}

QString dataFolderProblem(const QString& folder) {
  const QFileInfo info(folder);
  QString reason;
  // The checks run in order, so a missing folder is never reported as a file; isExecutable is
  // needed to enter a folder, and isReadable to list it.
  if (!info.exists())
    reason = QStringLiteral("フォルダーがありません");
  else if (!info.isDir())
    reason = QStringLiteral("フォルダーではなくファイルです");
  else if (!info.isExecutable() || !info.isReadable())
    reason = QStringLiteral("開く権限がありません");
  else
    return QString();
  return QStringLiteral("データフォルダー「%1」を開けません（%2）").arg(folder, reason);
}

QString readOnlyStartMessage(const QString& reason) {
  return reason + QStringLiteral("\n読み取り専用で開きます。帳簿を見ることはできますが、"
                                 "記帳・変更・削除・設定の保存はできません。");
}

}  // namespace entry
