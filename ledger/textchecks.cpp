#include "ledger/textchecks.h"

#include "ledger/datastore.h"

namespace ledger {

QString encodingProblem(const QString& text, const QString& what) {
  const QString bad = firstUnencodable(text);
  if (bad.isEmpty()) return QString();
  return QStringLiteral("%1の「%2」は保存できない文字です（Shift-JISにない文字）").arg(what, bad);
}

namespace {

// A comma or a line break would split the field; the file holds only CP932 characters.
QString separatorProblem(const QString& text, const QString& what) {
  if (text.contains(QLatin1Char(',')))
    return QStringLiteral("%1に「,」（カンマ）は使えません").arg(what);
  if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
    return QStringLiteral("%1に改行は使えません").arg(what);
  return encodingProblem(text, what);
}

}  // namespace

QString fieldTextProblem(const QString& text, const QString& what) {
  const QString basic = separatorProblem(text, what);
  if (!basic.isEmpty()) return basic;
  // A field that begins with a double quote is read up to the next quote, across the line end.
  if (text.trimmed().startsWith(QLatin1Char('"')))
    return QStringLiteral("%1を「\"」で始めることはできません").arg(what);
  return QString();
}

QString productTextProblem(const QString& product) {
  const QString what = QStringLiteral("品目");
  const QString basic = separatorProblem(product, what);
  if (!basic.isEmpty()) return basic;
  if (product.contains(QStringLiteral("繰越")))
    return QStringLiteral("品目に「繰越」は使えません（繰越行と見なされます）");
  if (product.contains(QLatin1Char('>')) || product.contains(QLatin1Char('<')))
    return QStringLiteral("品目に「>」「<」は使えません（口座間移動の印です）");
  return QString();
}

}  // namespace ledger
