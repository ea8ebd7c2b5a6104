/*
 * Turns decoded ledger text into fields and three-field entries, all through scanFields.
 * readLedgerText reads a file through the data store, keeps its text and groups the fields in
 * threes with entryViewsFromText. readLedger and entriesFromText then copy those views into owned
 * lines. LineReader walks the text line by line instead, splitting each non-blank line with
 * splitLine. monthNet adds income amounts and subtracts all others.
 */
#include "ledger/fieldreader.h"

#include "ledger/datastore.h"
#include "ledger/numbers.h"

namespace ledger {

QStringList readFields(const QString& text) {
  QStringList fields;
  // A ledger line is about twenty characters for three fields: room for them all at once.
  fields.reserve(text.size() / 6 + 4);
  scanFields(text, [&](QStringView field) { fields.append(field.toString()); });
  return fields;
}

QString firstField(const QString& text) {
  const QStringList fields = readFields(splitLines(text).value(0));
  return fields.value(0);
}

LineFields splitLine(QStringView line) {
  LineFields out;
  QStringView* places[3] = {&out.entry.f1, &out.entry.f2, &out.entry.f3};
  scanFields(line, [&](QStringView field) {
    // Every field is counted but only the first three are stored: "a,b,c,d" gives count 4 with a,
    // b and c kept, so the line is not an entry.
    if (out.count < 3) *places[out.count] = field;
    ++out.count;
  });
  return out;
}

bool LineReader::next(EntryLine* line) {
  const qsizetype n = text_.size();
  while (at_ < n) {
    qsizetype end = at_;
    while (end < n && !isLineEnd(text_[end])) ++end;
    const QStringView text = text_.sliced(at_, end - at_);
    ++number_;
    at_ = end;
    // at_ first steps over the single end character; only when that was a CR is a following LF
    // taken as part of the same line end.
    if (at_ < n && text_[at_++] == QLatin1Char('\r') && at_ < n && text_[at_] == QLatin1Char('\n')) ++at_;
    if (text.trimmed().isEmpty()) continue;  // a blank line carries no entry
    line->number = number_;
    line->text = text;
    line->fields = splitLine(text);
    return true;
  }
  return false;
}

LedgerViews entryViewsFromText(QStringView text) {
  LedgerViews result;
  QList<QStringView> fields;
  fields.reserve(text.size() / 6 + 4);
  scanFields(text, [&](QStringView field) { fields.append(field); });
  // Fields are grouped in threes whatever the lines: 7 fields give 2 entries, the seventh field is
  // dropped and complete becomes false.
  const qsizetype whole = fields.size() / 3;
  result.entries.reserve(whole);
  for (qsizetype e = 0; e < whole; ++e)
    result.entries.append(LedgerLineView{fields[3 * e], fields[3 * e + 1], fields[3 * e + 2]});
  result.complete = fields.size() % 3 == 0;
  if (result.complete) {
    result.wellFormedEntries = whole;
  } else {
    // Line by line: the entries before the first line that does not hold three fields.
    LineReader lines(text);
    EntryLine line;
    while (lines.next(&line)) {
      if (line.fields.count == 0) continue;
      if (line.fields.count != 3) break;
      ++result.wellFormedEntries;
    }
    // Line-by-line splitting and whole-text grouping can disagree when a quote runs over a line
    // end, so the count is capped at the entries actually grouped.
    result.wellFormedEntries = qMin(result.wellFormedEntries, whole);
  }
  return result;
}

LedgerRead entriesFromText(const QString& text) {
  LedgerRead result;
  result.exists = true;
  const LedgerViews views = entryViewsFromText(text);
  result.entries.reserve(views.entries.size());
  for (const LedgerLineView& e : views.entries) result.entries.append(e.toLine());
  result.complete = views.complete;
  result.wellFormedEntries = views.wellFormedEntries;
  if (!result.complete)
    result.error = QStringLiteral("項目数が合わない行があります（品目の「,」など）");
  return result;
}

LedgerTextRead readLedgerText(const Book& book, const QString& fileName) {
  LedgerTextRead result;
  FileText ft = readText(book, fileName);
  result.exists = ft.exists;
  if (!ft.ok) {
    result.error = ft.error;
    return result;
  }
  result.decoded = true;
  // The views below are taken on result.text, so they point into the string the result itself
  // owns.
  result.text = std::move(ft.text);
  result.read = entryViewsFromText(result.text);
  result.complete = result.read.complete;
  if (!result.complete)
    result.error = QStringLiteral("%1 に読めない行があります（項目数が合いません）").arg(resolveName(book, fileName));
  return result;
}

LedgerRead readLedger(const Book& book, const QString& fileName) {
  const LedgerTextRead t = readLedgerText(book, fileName);
  LedgerRead result;
  result.exists = t.exists;
  result.error = t.error;
  // Without decoded text there are no entries: only exists and error are passed on, and complete
  // stays false.
  if (!t.decoded) return result;
  result.entries.reserve(t.read.entries.size());
  for (const LedgerLineView& e : t.read.entries) result.entries.append(e.toLine());
  result.complete = t.complete;
  result.wellFormedEntries = t.read.wellFormedEntries;
  return result;
}

namespace {
template <typename Line>
double netOf(const QList<Line>& entries) {
  double sum = 0.0;
  for (const Line& e : entries) {
    const double a = numberReading(e.f3);
    // An income line of 500 and another line of 200 give 300.
    sum += isIncomeCategory(e.f2) ? a : -a;
  }
  return sum;
}
}  // namespace

double monthNet(const QList<LedgerLine>& entries) { return netOf(entries); }
double monthNet(const QList<LedgerLineView>& entries) { return netOf(entries); }
double monthNet(const QList<EntryValue>& entries) {
  double sum = 0.0;
  for (const EntryValue& e : entries) sum += e.income ? e.amount : -e.amount;
  return sum;
}

}  // namespace ledger
