/*
 * Small text helpers: comma splitting into a reused table, the amount expression evaluator and the
 * two-digit check.
 */
#include "ledger/helpers.h"

#include "ledger/numbers.h"

namespace ledger {

void splitAtCommas(const QString& line, QStringList& table) {
  const QStringList pieces = line.split(QLatin1Char(','));
  while (table.size() < pieces.size()) table.append(QString());
  for (qsizetype i = 0; i < pieces.size(); ++i) table[i] = pieces[i];
}

bool evaluateExpression(double& result, const QString& expression) {
  result = 0.0;
  QStringList terms{QString()};
  QList<QChar> signs{expression.startsWith(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char('+')};
  for (QChar c : expression) {
    if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
      // Checked before a term is added, so the 21st sign returns false.
      if (terms.size() == kMaxExpressionTerms) return false;
      terms.append(QString());
      signs.append(c);
    } else {
      terms.last().append(c);
    }
  }
  double sum = 0.0;
  for (qsizetype i = 0; i < terms.size(); ++i) {
    double product = 1.0;
    QString piece;
    for (QChar c : terms[i]) {
      piece.append(c);
      // Each '*' closes a factor: "300*3" gives 300 times 3, and with "+50" the sum is 950.
      if (c == QLatin1Char('*')) {
        product *= numberReading(piece.chopped(1));
        piece.clear();
      }
    }
    product *= numberReading(piece);
    sum += (signs[i] == QLatin1Char('+')) ? product : -product;
  }
  result = sum;
  return true;
}

bool isTwoDigits(const QString& text) {
  // isDigit also accepts non-ASCII digits; the code check keeps only '0' to '9'.
  return text.size() == 2 && text[0].isDigit() && text[1].isDigit() && text[0].unicode() < 128 &&
         text[1].unicode() < 128;
}

}  // namespace ledger
