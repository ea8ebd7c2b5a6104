#include "ledger/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace ledger {

double numberReading(const QString& text) {
  // Reads in place, passing over blanks, into a short ASCII buffer; every ledger amount and
  // category goes through here, so no QString is built on the way.
  const QChar* p = text.constData();
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto next = [&]() -> char16_t {
    while (i < n && (p[i] == QLatin1Char(' ') || p[i] == QLatin1Char('\t'))) ++i;
    return i < n ? p[i].unicode() : char16_t(0);
  };
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };

  std::string number;
  char16_t c = next();
  if (c == u'+' || c == u'-') {
    if (c == u'-') number += '-';
    ++i;
  }
  bool anyDigit = false;
  for (c = next(); isDigit(c); c = next()) {
    number += char(c);
    anyDigit = true;
    ++i;
  }
  if (c == u'.') {
    number += '.';
    ++i;
    for (c = next(); isDigit(c); c = next()) {
      number += char(c);
      anyDigit = true;
      ++i;
    }
  }
  if (!anyDigit) return 0.0;
  if (c == u'e' || c == u'E' || c == u'd' || c == u'D') {
    ++i;
    std::string exponent = "e";
    char16_t s = next();
    if (s == u'+' || s == u'-') {
      exponent += char(s);
      ++i;
    }
    if (isDigit(next())) {
      for (char16_t d = next(); isDigit(d); d = next()) {
        exponent += char(d);
        ++i;
      }
      number += exponent;
    }
  }
  double v = 0.0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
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
