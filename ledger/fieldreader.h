#pragma once
// The field reader of the month ledger files and the other comma-separated data files.
//
// A file is a sequence of fields as the field scan of ledger/ledgerline.h finds them. Entries
// are three fields each; a file whose field count is not a multiple of three ends with an
// incomplete entry, which is a read failure.
//
// Two ways of taking a month file, both on this one scan:
//  - as one text (readLedger, entriesFromText): a quote left open runs over line ends, and the
//    fields are grouped in threes whatever the lines (the grid, the roll-forward);
//  - line by line (LineReader): each line that is not blank is one entry when it holds exactly
//    three fields (the report, search, check and export). Its fields are views into the decoded
//    text: reading a whole book allocates no string per field.
#include <QList>
#include <QString>
#include <QStringView>

#include "ledger/book.h"
#include "ledger/ledgerline.h"
#include "ledger/numbers.h"
#include <QStringList>

namespace ledger {

// Calls take(QStringView field) for each field of the text, in order: a field begins after any
// blanks; a line that holds nothing (or only blanks) carries no field; a comma at the end of a
// line (or of the text) is followed by an empty field. The views point into `text`.
template <typename Take>
void scanFields(QStringView text, Take&& take) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto skipLineEnd = [&]() {
    if (i < n && text[i] == QLatin1Char('\r')) ++i;
    if (i < n && text[i] == QLatin1Char('\n')) ++i;
  };
  while (i < n) {
    i = skipBlanks(text, i);
    if (i >= n) break;
    if (isLineEnd(text[i])) {
      skipLineEnd();
      continue;
    }
    const FieldSpan field = scanField(text, i);
    take(text.mid(field.begin, field.size));
    i = field.end;
    if (i < n && text[i] == QLatin1Char(',')) {
      ++i;
      const qsizetype k = skipBlanks(text, i);
      if (k >= n || isLineEnd(text[k])) {
        take(QStringView());
        i = k;
        skipLineEnd();
      }
    } else {
      skipLineEnd();
    }
  }
}

// All fields of a text, in order.
QStringList readFields(const QString& text);

// The first field of a text (empty when there is none).
QString firstField(const QString& text);

// The fields of one line (a text without line ends) as views into it.
struct LineFields {
  qsizetype count = 0;  // how many fields the line holds
  LedgerLineView entry;  // its first three fields (empty views where it has fewer)
  bool isEntry() const { return count == 3; }
};
LineFields splitLine(QStringView line);

// One line of a file taken line by line.
struct EntryLine {
  int number = 0;     // the line's number in the file, 1 for the first (blank lines count)
  QStringView text;   // the line without its line end
  LineFields fields;
  bool isEntry() const { return fields.isEntry(); }
  const LedgerLineView& entry() const { return fields.entry; }
};

// The lines of a decoded text, as the whole-book readers take a month file: lines end at CR LF,
// a lone CR or a lone LF (a final line end adds no empty line); a line that holds only white
// space carries no entry and is passed over. The views point into the text, which must outlive
// the reader and what it gives.
class LineReader {
 public:
  explicit LineReader(QStringView text) : text_(text) {}
  // The reader keeps a view of the text: a text that would end with the statement is refused.
  explicit LineReader(QString&& text) = delete;
  // The next line that is not blank, split into its fields; false at the end of the text.
  bool next(EntryLine* line);

 private:
  QStringView text_;
  qsizetype at_ = 0;
  int number_ = 0;
};

// The entries of a month ledger file.
struct LedgerRead {
  bool exists = false;    // the file was found
  bool complete = false;  // read to its end without failure
  QList<LedgerLine> entries;  // the entries read before any failure
  // How many of the entries come from lines of exactly three fields before the first line that
  // has another count: the entries that can be trusted when the file fails to read fully.
  qsizetype wellFormedEntries = 0;
  QString error;          // why reading failed, for the user
};

// Splits a decoded text into entries of three fields.
LedgerRead entriesFromText(const QString& text);

// The same reading as views into the text, which must outlive them.
struct LedgerViews {
  bool complete = false;              // as LedgerRead::complete
  QList<LedgerLineView> entries;      // as LedgerRead::entries
  qsizetype wellFormedEntries = 0;    // as LedgerRead::wellFormedEntries
};
LedgerViews entryViewsFromText(QStringView text);

// Reads a month ledger file (or any file of three-field entries) through the data store.
LedgerRead readLedger(const Book& book, const QString& fileName);

// The same reading with the entries as views into the file's text, which it keeps.
struct LedgerTextRead {
  bool exists = false;
  bool decoded = false;   // read and decoded (the entries below are the file's)
  bool complete = false;
  QString text;       // the decoded file
  LedgerViews read;   // its entries, pointing into `text`
  QString error;      // as LedgerRead::error
};
LedgerTextRead readLedgerText(const Book& book, const QString& fileName);

// The month net of entries: income lines add their amount, all other lines subtract it.
double monthNet(const QList<LedgerLine>& entries);
double monthNet(const QList<LedgerLineView>& entries);

// What one ledger line brings to its month's balance, without texts of its own: the writers keep
// this for every line of a month they write, since a carry-over is all they work out from them.
struct EntryValue {
  double amount = 0.0;     // the amount field as read (numberReading)
  bool income = false;     // the category counts as income (isIncomeCategory)
  bool carryOver = false;  // the month's carry-over line
  static EntryValue of(const LedgerLineView& e) {
    return EntryValue{numberReading(e.f3), isIncomeCategory(e.f2), e.isCarryOver()};
  }
  static EntryValue of(const LedgerLine& e) { return of(e.view()); }
};
double monthNet(const QList<EntryValue>& entries);

}  // namespace ledger
