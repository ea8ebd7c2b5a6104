/*
 * needsQuotes decides whether a field must be quoted, and appendCsvField writes it quoted.
 * csvField returns a plain field unchanged, without building a new string.
 */
#include "ledger/csv.h"

namespace ledger {

namespace {
bool needsQuotes(QStringView s) {
  for (const QChar c : s)
    if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return true;
  return false;
}
}  // namespace

void appendCsvField(QString& out, QStringView s) {
  if (!needsQuotes(s)) {
    out += s;
    return;
  }
  out += QLatin1Char('"');
  for (const QChar c : s) {
    // Each quote is doubled, so a"b becomes "a""b".
    if (c == QLatin1Char('"')) out += QLatin1Char('"');
    out += c;
  }
  out += QLatin1Char('"');
}

QString csvField(const QString& s) {
  if (!needsQuotes(s)) return s;
  QString out;
  appendCsvField(out, s);
  return out;
}

QByteArray csvBytes(const QString& text) { return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); }

}  // namespace ledger
