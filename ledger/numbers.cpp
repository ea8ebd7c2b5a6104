#include "ledger/numbers.h"

#include <cmath>

namespace ledger {

double numberReading(const QString& text) {
  QString s;
  s.reserve(text.size());
  for (QChar c : text)
    if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) s.append(c);

  qsizetype i = 0;
  const qsizetype n = s.size();
  auto digit = [&](qsizetype k) { return k < n && s[k] >= QLatin1Char('0') && s[k] <= QLatin1Char('9'); };

  QString number;
  if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) number.append(s[i++]);
  bool anyDigit = false;
  while (digit(i)) { number.append(s[i++]); anyDigit = true; }
  if (i < n && s[i] == QLatin1Char('.')) {
    number.append(s[i++]);
    while (digit(i)) { number.append(s[i++]); anyDigit = true; }
  }
  if (!anyDigit) return 0.0;
  if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d') ||
                s[i] == QLatin1Char('D'))) {
    qsizetype k = i + 1;
    QString exponent = QStringLiteral("e");
    if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) exponent.append(s[k++]);
    if (digit(k)) {
      while (digit(k)) exponent.append(s[k++]);
      number.append(exponent);
    }
  }
  bool ok = false;
  const double v = number.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return 0.0;
  return v;
}

QString zettaiti(double value) {
  if (value == 0.0) return QStringLiteral("0");  // also -0
  if (std::fabs(value) < 1e15 && value == std::trunc(value))
    return QString::number(static_cast<qint64>(value));
  return QString::number(value, 'g', 15);
}

QString blankOrMinus(double value) {
  const QString plain = zettaiti(value);
  return plain.startsWith(QLatin1Char('-')) ? plain : QLatin1Char(' ') + plain;
}

QString printForm(double value) { return blankOrMinus(value) + QLatin1Char(' '); }

QString twoDigits(int value) {
  return (QStringLiteral("00") + zettaiti(value)).right(2);
}

}  // namespace ledger
