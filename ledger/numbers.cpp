#include "ledger/numbers.h"

#include <QByteArray>
#include <cmath>
#include <charconv>
#include <system_error>

namespace ledger {

namespace {

// The value of the decimal number at the start of the text, blanks ignored: infinity when it
// is too large for a double, 0 when the text has no number at its start.
double numberPrefixValue(const QString& text) {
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
  // The text holds only ASCII sign, digits, point and exponent here. from_chars reads it
  // without regard to the locale; out of range it leaves the value alone, and then the number
  // is too large (infinity) or, with a negative exponent, too small (0).
  const QByteArray latin = number.toLatin1();
  const char* first = latin.constData();
  if (*first == '+') ++first;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(first, latin.constData() + latin.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    if (number.contains(QLatin1String("e-"))) return 0.0;
    return number.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
  }
  return ec == std::errc() ? value : 0.0;
}

}  // namespace

double numberReading(const QString& text) {
  const double v = numberPrefixValue(text);
  return std::isfinite(v) ? v : 0.0;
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

QString amountValueProblem(double value) {
  // Whole numbers below 10^15 are written as their digits; at 10^15 the plain form turns to an
  // exponent form and from there on it no longer holds every yen.
  if (std::isfinite(value) && std::fabs(value) < 1e15) return QString();
  return QStringLiteral("金額が大きすぎます（扱える金額は1000兆円未満です）");
}

QString amountTextProblem(const QString& text) {
  QString compact = text;
  compact.remove(QLatin1Char(' '));
  const QString word = compact.toLower();
  for (const char* bad : {"inf", "+inf", "-inf", "nan", "+nan", "-nan"})
    if (word.startsWith(QLatin1String(bad))) return amountValueProblem(HUGE_VAL);
  return amountValueProblem(numberPrefixValue(text));
}

QString twoDigits(int value) {
  return (QStringLiteral("00") + zettaiti(value)).right(2);
}

}  // namespace ledger
