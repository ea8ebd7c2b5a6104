#include "ledger/fieldreader.h"

#include "ledger/datastore.h"
#include "ledger/numbers.h"

namespace ledger {

QStringList readFields(const QString& text) {
  QStringList fields;
  const qsizetype n = text.size();
  // A ledger line is about twenty characters for three fields: room for them all at once.
  fields.reserve(n / 6 + 4);
  qsizetype i = 0;
  auto skipLineEnd = [&]() {
    if (i < n && text[i] == QLatin1Char('\r')) ++i;
    if (i < n && text[i] == QLatin1Char('\n')) ++i;
  };

  while (i < n) {
    // A field begins after any blanks.
    i = skipBlanks(text, i);
    if (i >= n) break;
    // A line that holds nothing (or only blanks) carries no field. (An empty field after a
    // comma at a line's end is taken where the comma is consumed, below.)
    if (isLineEnd(text[i])) {
      skipLineEnd();
      continue;
    }
    const FieldSpan field = scanField(text, i);
    fields.append(text.mid(field.begin, field.size));
    i = field.end;
    if (i < n && text[i] == QLatin1Char(',')) {
      ++i;
      // A comma at the end of a line (or of the text) is followed by an empty field.
      const qsizetype k = skipBlanks(text, i);
      if (k >= n || isLineEnd(text[k])) {
        fields.append(QString());
        i = k;
        skipLineEnd();
      }
    } else {
      skipLineEnd();
    }
  }
  return fields;
}

QString firstField(const QString& text) {
  const QStringList fields = readFields(splitLines(text).value(0));
  return fields.value(0);
}

LedgerRead entriesFromText(const QString& text) {
  LedgerRead result;
  result.exists = true;
  const QStringList fields = readFields(text);
  const qsizetype whole = fields.size() / 3;
  result.entries.reserve(whole);
  for (qsizetype e = 0; e < whole; ++e)
    result.entries.append(LedgerLine{fields[3 * e], fields[3 * e + 1], fields[3 * e + 2]});
  result.complete = fields.size() % 3 == 0;
  if (result.complete) {
    result.wellFormedEntries = whole;
  } else {
    for (const QString& line : splitLines(text)) {
      const qsizetype count = readFields(line).size();
      if (count == 0) continue;
      if (count != 3) break;
      ++result.wellFormedEntries;
    }
    result.wellFormedEntries = qMin(result.wellFormedEntries, whole);
  }
  if (!result.complete)
    result.error = QStringLiteral("項目数が合わない行があります（品目の「,」など）");
  return result;
}

LedgerRead readLedger(const Book& book, const QString& fileName) {
  const FileText ft = readText(book, fileName);
  if (!ft.ok) {
    LedgerRead result;
    result.exists = ft.exists;
    result.error = ft.error;
    return result;
  }
  LedgerRead result = entriesFromText(ft.text);
  if (!result.complete)
    result.error = QStringLiteral("%1 に読めない行があります（項目数が合いません）").arg(resolveName(book, fileName));
  return result;
}

double monthNet(const QList<LedgerLine>& entries) {
  double sum = 0.0;
  for (const LedgerLine& e : entries) {
    const double a = numberReading(e.f3);
    sum += isIncomeCategory(e.f2) ? a : -a;
  }
  return sum;
}

}  // namespace ledger
