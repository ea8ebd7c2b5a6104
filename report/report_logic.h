#pragma once
// The period report: a per-month, per-category tabulation of every account's month ledger files
// over a range of months, in one of two layouts, and its output to a text file.
//
// Window-free (QtCore only). The report window and the command line both call buildReport(book)
// for the text and writeReportFile(book) for the file, so that both give the same report.
//
// Both work on the book they are given, as every function of the data store does
// (ledger/book.h). Today's date (the title of the
// "小計" layout) comes from ledger::today() (ledger/clock.h).
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "ledger/datastore.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace report {

// The two layouts of the report.
enum class Layout {
  Full,      // "全部": a block per month, one line per category with its sum and its ledger lines
  Subtotal,  // "小計": one table, a column per month and a row per category
};

// A range of months, first and last included. Years are four-digit years as typed (2024); a
// year typed with two digits (24) names the same files, since only its last two digits form
// the file names.
struct Range {
  int firstYear = 0;
  int firstMonth = 0;
  int lastYear = 0;
  int lastMonth = 0;
};

// The range from the four texts of the window's year and month boxes, each read by number
// reading (leading blanks and zeros do not matter) and rounded to a whole number.
Range rangeFromTexts(const QString& firstYear, const QString& firstMonth, const QString& lastYear,
                     const QString& lastMonth);

// Called before the files of each month are read, with that month.
using Progress = std::function<void(const ledger::YearMonth& month)>;

// The status text shown while a month is read: YY + "/" + MM + "処理中" ("24/05処理中").
QString progressText(const ledger::YearMonth& month);

// Fixed texts of the report's status line.
inline const QString kRangeRefused = QStringLiteral("範囲指定が間違っています");
inline const QString kRangeTooLong = QStringLiteral("範囲を少なくめに!");

// What buildReport(book) gives back.
struct ReportResult {
  enum class Status {
    Built,         // the report was made (lines, status, warnings)
    MenuProblem,   // the category menu cannot be used: `error` says why; nothing was read
    RangeRefused,  // the first month lies after the last, or a month is not 1 to 12, or a
                   // year is not 0 to 9999: no lines; `status` is kRangeRefused
  };
  Status outcome = Status::Built;

  // The report's lines, without line ends. The whole report text is each line followed by
  // CR LF (text()).
  QStringList lines;
  // The number of months tabulated.
  int months = 0;
  // The status line after the run: empty, kRangeTooLong ("小計" over more than eight months)
  // or kRangeRefused.
  QString status;
  // MenuProblem: the message for the user (names the file and the problem).
  QString error;
  // Ledger files that were read only in part or not at all (a line that does not read as
  // three fields, a category number the report cannot place, a date field shorter than two
  // characters, bytes that are not CP932): one message each, naming the file and the line.
  // The report is made all the same from what could be read.
  QStringList warnings;

  bool built() const { return outcome == Status::Built; }
  // The whole report text: every line followed by CR LF.
  QString text() const;
};

// The report's counting rule, shared with the year charts (yearview/) and the command line.
//
// Categories 1 (income) to 14 have a line of the report; position 0 takes what the ledger marks
// with category 0, which no line shows.
inline constexpr int kReportCategories = 14;
using CategorySums = std::array<double, kReportCategories + 1>;
// Told of every line counted: its category (0 to 14), its first field and its amount text (views
// into the file's text, valid during the call).
using LineCounted = std::function<void(int category, QStringView dateField, QStringView amountText)>;

// Told of every line of three fields as it is read, before the counting rule (carry-overs and
// transfers included): its category number and its amount, as number reading gives them.
using LineRead = std::function<void(double category, double amount)>;

// Adds one month ledger file to `sums`: carry-over income lines (first field containing "繰越")
// and transfers (15, 16) are left out. A line that does not read as three fields, a category
// number outside 0 to 14 or a first field shorter than two characters ends the file there with
// a warning (what came before counts); a file that cannot be read adds a warning and nothing.
void tallyFile(const ledger::Book& book, const QString& fileName, CategorySums& sums, QStringList& warnings,
               const LineCounted& seen = {});
// The same for the text of a month file already read and decoded (tallyFile reads the file and
// calls this), so that a caller that needs more from the file than the sums reads it once. True
// when every line was taken in; false when a line ended the file early (with its warning).
bool tallyText(const QString& fileName, const QString& text, CategorySums& sums, QStringList& warnings,
               const LineCounted& seen = {}, const LineRead& read = {});
// The month ledger files of the book by lower-case name ("g002405.d20"), from one listing.
QHash<QString, QString> monthFileIndex(const ledger::Book& book);
// Adds the month of accounts 00 to kMaxAccount to `sums` (tallyFile on each file that exists).
void tallyMonth(const ledger::Book& book, const QHash<QString, QString>& files, const ledger::YearMonth& month,
                CategorySums& sums, QStringList& warnings, const LineCounted& seen = {});
// The category names of the menu (the text before each line's first comma), or empty with the
// message for the user when the menu cannot be used (missing, a line without a comma, more
// than 16 lines).
std::optional<QStringList> reportCategoryNames(const ledger::Book& book, QString* error);

// Builds the report over the range in the layout from the month ledger files of accounts 00 to
// kMaxAccount (ledger/accounts.h, 32) of the book and the category menu "menuna.dat".
//
//  - The category menu must exist, every line must hold a comma, and it may have at most 16
//    lines; otherwise the result is MenuProblem and no ledger file is read.
//  - The folder is listed once for the whole report; only the month files that exist are read,
//    each once.
//  - Carry-over income lines (first field containing "繰越") and transfers (categories 15, 16)
//    are left out; the spending totals cover categories 2 to 14.
//  - `progress`, when given, is called for each month before its files are read.
ReportResult buildReport(const ledger::Book& book, const Range& range, Layout layout, const Progress& progress = {});

// The point size typed into the font size box, or empty when it is not a usable size (a
// number of 1 to 144 points, read by number reading).
std::optional<double> fontSizeFrom(const QString& text);
// The message when the font size box holds no usable size.
inline const QString kFontSizeRefused =
    QStringLiteral("ｆｏｎｔには文字の大きさを 1 から 144 までの数で入れてください");

// Why the report text cannot be written as CP932: names the first character that CP932 cannot
// hold and its line. Empty when the whole text can be written.
QString reportTextProblem(const QString& reportText);

// Writes the report text to the file `fileName`: a name relative to the book's folder
// (matched without regard to letter case, as data files are) or a full path. Line ends in the
// text ("\n", "\r\n" or "\r") become CR LF and one CR LF follows the text, so a report whose
// last line ends with its line end gives a file ending with an empty line; the content is
// CP932. The file is replaced atomically: a failed write leaves an existing file whole.
// Refused with a message naming the file and the reason, before anything is written: an empty
// name, a character CP932 cannot hold, the name of one of the account book's own data files
// in the data folder. A failed write gives the file name and the system's reason.
ledger::WriteResult writeReportFile(const ledger::Book& book, const QString& fileName, const QString& reportText);

// The default output file name.
inline const QString kDefaultOutputFile = QStringLiteral("QUILMO.TXT");

// The items of the window's month lists (" 1" to " 12") and year lists (today's year and the
// ten years before it, newest first, each with a leading blank).
QStringList monthItems();
QStringList yearItems(const QDate& today);

}  // namespace report
