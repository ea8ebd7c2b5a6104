#pragma once
// The recurring entries: the list "ikaktu.txt" of entries that come back every month (or once a
// year in a given month), and the run that writes the entries due in one month into the ledger.
// Window-free: the window RecurringWindow reads its controls, calls these functions and shows the result.
//
// A list line holds, separated by commas: account number (two digits), account name, month
// ("毎月" or 01 to 12), day (01 to 31), product, category number (two digits), amount, and for a
// transfer (categories 15 and 16) the partner's account number and name.
#include <QString>
#include <QStringList>

#include "ledger/problems.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace recurring {

inline const QString kEveryMonth = QStringLiteral("毎月");
inline const QString kListHeader = QStringLiteral("口座番号,口座名,月,日,品目,項目番号,金額　をもとに処理");
inline const QString kFutureMonth = QStringLiteral("先の年月の処理はできません");

// What the window's pickers are filled with at opening.
struct PickerLists {
  bool ok = false;
  QString error;           // why the window cannot open (a missing file, a menu line without ",")
  QStringList categories;  // category names; position p is category p + 1
  QStringList accounts;    // "現金", then every line of the account list; position = account number
};
// Reads the category menu and the account list for the pickers.
PickerLists loadPickers(const ledger::Book& book);

// The month picker's items "01" … "12" and the year picker's eleven years around today's year.
QStringList monthItems();
QStringList yearItems();
// The month box's items ("毎月", "01" … "12") and the day box's ("01" … "31").
QStringList entryMonthItems();
QStringList dayItems();

// The lines of the recurring list as they stand in the file.
struct ListRead {
  QStringList lines;
  QString notice;  // a list that exists but cannot be read (empty for a missing one)
};
// reloadList: reads "ikaktu.txt" for the list box; a missing file is an empty list.
ListRead readList(const ledger::Book& book);

// What the user composed in the frame "追加、削除".
struct EntryInput {
  int category = -1;     // position in the category picker, -1 when none is chosen
  int account = -1;      // position in the account picker, -1 when none
  QString accountName;   // the account picker's text
  int partner = -1;      // position in the partner picker, -1 when none
  QString partnerName;   // the partner picker's text
  QString month;         // the month box's text
  QString day;           // the day box's text
  QString product;
  QString amount;
};

// Whether a category position (0-based) is a transfer's (categories 15 and 16).
bool isTransferPosition(int categoryPosition);
// The label over the account picker for a category position: "口座↓", "口座↑" or "口座".
QString accountLabel(int categoryPosition);

// The outcome of composing or adding a list line.
struct AddOutcome {
  bool incomplete = false;  // no category, account or (for a transfer) partner: nothing happens
  QString refusal;          // a text that cannot be stored, or a failed write (names the file)
  QString line;             // the line composed (and written, when refusal is empty)
};
// Composes the list line, or says why it cannot be stored.
AddOutcome composeLine(const EntryInput& in);
// Appends the composed line to "ikaktu.txt" (created when missing).
AddOutcome addEntry(const ledger::Book& book, const EntryInput& in);

// Removes line `index` of the list shown (`shown`, the lines as last read) from "ikaktu.txt",
// replacing the file in one step. Refused, with the reason, when the file no longer holds
// exactly the lines shown (changed meanwhile, or unreadable), so that no line is lost.
QString deleteEntry(const ledger::Book& book, const QStringList& shown, int index);

// One list line split into its fields and checked.
struct ListEntry {
  QString account, accountName, month, day, product, category, amount, partner, partnerName;
  bool transfer = false;
};
// Splits a list line and checks each field; returns the reason it cannot be processed, or an
// empty text when `out` holds the entry.
QString parseListLine(const QString& line, ListEntry* out);

// The ledger line(s) of an entry for the month: the line for the account's file and, for a
// transfer, the line for the partner's file.
QString accountLedgerLine(const ListEntry& e, const ledger::YearMonth& month);
QString partnerLedgerLine(const ListEntry& e, const ledger::YearMonth& month);

// Where an entry stands in the account's month file.
enum class Presence { MissingFile, Found, NotFound, Unreadable };
// Looks for a line of the entry (same day, category, amount and product) in the account's
// month file of the month; `problem` gets the reason when the file cannot be read.
Presence findEntry(const ledger::Book& book, const ListEntry& e, const ledger::YearMonth& month, QString* problem);

// The outcome of a run.
struct RunResult {
  QString refusal;      // the run month was refused (future month, or not a year and month)
  QStringList report;   // the report list's lines, the summary last
  int written = 0;
  int listLines = 0;
  ledger::Problems problems;  // files not written or not rolled forward, for a message box
};
// The run month of the pickers' year and month texts: empty, with the refusal for the user, when
// they are not a four-digit year and a month 01 to 12, name a month after this month, or a year
// outside 1990 to 2089 (the files name a year by its last two digits).
std::optional<ledger::YearMonth> runMonthOfTexts(const QString& yearText, const QString& monthText, QString* refusal);
// The monthly run over the list lines `items` into the month (refused for a month after this one).
RunResult runMonth(const ledger::Book& book, const QStringList& items, const ledger::YearMonth& month);
// The same for the year and month texts of the pickers (runMonthOfTexts, then the run).
RunResult runMonth(const ledger::Book& book, const QStringList& items, const QString& yearText, const QString& monthText);

}  // namespace recurring
