#pragma once
// Correcting a month ledger file from the month grid: rewriting one line, deleting a line with
// the other half of a transfer, and sorting a month by day. Window-free: the main window passes
// the cells and texts it shows and presents what comes back.
//
// Grid row r (1..n) shows the file's entry n + 1 - r, so row 1 is the last line of the file.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/problems.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace entry {

// What an operation tells the user afterwards.
struct Outcome {
  bool changed = false;     // a data file was rewritten
  QStringList messages;     // message boxes to show, in order
  QString background;       // a text to write onto the window's background (empty: none)
  bool beep = false;        // sound the beep with the first message or the background text
};

// A month file read as lines, with the line that holds each entry.
struct MonthLines {
  bool exists = false;
  bool ok = false;          // read, and every line that is not blank holds exactly one entry
  QString fileName;         // the name as formed ("G" + account + YY + MM + ext)
  QStringList lines;        // every line of the file, blank ones included
  QList<int> entryLine;     // index into `lines` of each entry, in file order
  QList<ledger::LedgerLine> entries;
  QString error;            // why the file cannot be used, for the user
};

// Reads a month file and maps its entries to its lines.
MonthLines readMonthLines(const ledger::Book& book, const QString& fileName);

// copy: copies a text file line by line to `target`, each line ending with CR LF, and gives the
// number of lines copied in `lineCount`. Used to keep the previous content in "file.tmp".
ledger::WriteResult copy(const ledger::Book& book, const QString& source, const QString& target, int* lineCount = nullptr);

// replaceLine: replaces the line shown in grid row `row` of the month file `fileName` by `line`. The
// previous content goes to "file.tmp" first. `shownRows` is the number of entry rows the grid
// shows; when the file no longer has that many entries nothing is written.
bool replaceLine(const ledger::Book& book, const QString& fileName, int row, const QString& line, int shownRows, ledger::Problems& problems);

// deleteLine: removes the entry that is `fromLast` entries before the file's last (0 is the last
// line, so grid row r is r - 1). The previous content goes to "file.tmp" first.
// `shownRows` is checked as for replaceLine (pass -1 to skip the check).
bool deleteLine(const ledger::Book& book, const QString& fileName, int fromLast, int shownRows, ledger::Problems& problems);

// The ledger line that the cells of an edited grid row of the month stand for: MM + day + product
// + "," + category + "," + amount, the amount taken from the income column for category 1 or 16
// and from the spending column otherwise. `cells` are the six cells of the row.
QString buildEditedLine(const ledger::YearMonth& month, const QStringList& cells);

// After the category cell of a row was changed: the message asking for the amount again when it
// stands in the other kind's column ("収入を再入力してください。" when the row is now income,
// "支出を再入力してください。" when it is now spending), or an empty text. `cells` are the six
// cells of the row with the new category.
QString reenterAmountMessage(const QStringList& cells);

// Why a text typed into the grid's text editor for `column` (1 product, 2 spending, 4 income)
// cannot be written, or an empty text when it can.
QString editedTextProblem(int column, const QString& text);

// rewriteRow: writes grid row `row` (its cells) back to the account's month file of the month
// and rolls the account forward. Refused for a month after this month and for transfer lines.
Outcome rewriteRow(const ledger::Book& book, const QString& account, const ledger::YearMonth& month, int row, int shownRows,
                   const QStringList& cells);

// The partner of a transfer line, looked up from the line's cells (ledger::transferPartnerOf on
// the product and category cells).
struct Partner {
  bool hasMarker = false;   // the product cell holds the transfer mark
  QString product;          // the product before the mark
  QString accountName;      // the other account's name, after the mark
  std::optional<QString> account;  // its number; empty when the name names no account
  QString category;         // the partner line's category: "16" for 15, "15" for 16
  QString marker;           // the mark this line carries: ">" for 15, "<" for 16
  QString amount;           // the amount cell of this line
};

// Splits a transfer row's cells (category 15 or 16) into the partner's data. `accountList` is
// the account list's lines; "現金" is account "00".
Partner partnerOf(const QStringList& cells, const QStringList& accountList);

// The index (into entries) of the last entry of a month file that is exactly the partner of a
// transfer line (ledger::partnerLine of MM + DD, the partner's product, the side of its mark and
// this account's name, matched by ledger::findPartnerLine). Empty when none is.
std::optional<int> findPartnerEntry(const QList<ledger::LedgerLine>& entries, const ledger::YearMonth& month,
                                    const QString& day, const Partner& partner, const QString& ownName);

// deleteTransferPartner: removes the partner line of a transfer row from the other account's
// month file of the month and rolls that account forward. Adds to `outcome` what the user is told.
void deleteTransferPartner(const ledger::Book& book, const ledger::YearMonth& month, const QStringList& cells,
                           const QString& ownName, const Partner& partner, Outcome& outcome);

// The request to delete one grid row.
struct DeleteRequest {
  QString account;       // this account's two-digit number
  QString accountName;   // this account's name as the account selector shows it
  ledger::YearMonth month;
  int row = 0;           // the grid row (1..n)
  int shownRows = 0;     // the entry rows the grid shows
  QStringList cells;     // the row's six cells
};

// deleteRow: deletes the row's line from the account's month file, rolls the account forward, and
// for a transfer line also deletes its partner line in the other account's file. Refused for a
// month after this month. Nothing is written when the row no longer matches the file.
Outcome deleteRow(const ledger::Book& book, const DeleteRequest& request);

// The most lines a month file may have to be sorted.
inline constexpr int kMaxSortLines = 200;

// The sort key of a line: the number read from its first four characters (MMDD), or from
// characters 2 to 5 when it begins with a double quote.
double sortKey(const QString& line);

// Exchange sort, ascending by key: for each position p and each later position q, the lines
// are exchanged when key(p) > key(q). Not stable: lines of one day may change places.
void exchangeSort(QStringList& lines);

// Sorts the account's month file of the month by day and rewrites it. More than 200 lines, a missing
// or unreadable file: nothing is written and the outcome tells why.
Outcome sortMonth(const ledger::Book& book, const QString& account, const ledger::YearMonth& month);

// The texts shown for the refusals.
inline const QString kTransferNotEditable = QStringLiteral("口座間移動のあるデータは変更不可。削除は可。");
inline const QString kEditMonthRefused = QStringLiteral("更新は、今月か前の月の分のみです");
inline const QString kDeleteMonthRefused = QStringLiteral("削除は、今月か前の月の分のみです");
inline const QString kLineNotRewritable = QStringLiteral(
    "この行は品目か金額に「,」または「\"」があり、書き直すと項目の区切りが変わるため、変更しませんでした");
inline const QString kPartnerNotDeleted = QStringLiteral("口座（先）の削除がうまくできませんでした");
inline const QString kSortTooMany = QStringLiteral("ﾃﾞｰﾀが200ｵｰﾊﾞｰ");
inline const QString kNoFileName = QStringLiteral("口座と年月を確かめてください（ファイル名になりません）");
inline const QString kStaleGrid =
    QStringLiteral("表示している行とファイルの内容が合いません。表示し直しましたので、もう一度選んでください。");

}  // namespace entry
