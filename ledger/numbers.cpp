#include "ledger/numbers.h"

#include <array>

#include <QByteArray>
#include <QList>
#include <cmath>
#include <charconv>
#include <string>
#include <system_error>

namespace ledger {

namespace {

// The value of the decimal number at the start of the text, blanks ignored: infinity when it
// is too large for a double, 0 when the text has no number at its start.
double numberPrefixValue(QStringView text) {
  // Reads in place, passing over blanks, into a short ASCII buffer; every ledger amount and
  // category goes through here, so no QString is built on the way.
  const QChar* p = text.data();
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto next = [&]() -> char16_t {
    while (i < n && (p[i] == QLatin1Char(' ') || p[i] == QLatin1Char('\t'))) ++i;
    return i < n ? p[i].unicode() : char16_t(0);
  };
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };

  // Most texts are a whole number of at most fifteen digits (a category, an amount in yen): its
  // value is exact in a double and is read directly. Anything else (a fraction, an exponent, a
  // longer number) takes the general reading below.
  {
    bool negative = false;
    char16_t c = next();
    if (c == u'+' || c == u'-') {
      negative = c == u'-';
      ++i;
      c = next();
    }
    qint64 whole = 0;
    int digits = 0;
    for (; isDigit(c) && digits < 16; c = next()) {
      whole = whole * 10 + (c - u'0');
      ++digits;
      ++i;
    }
    if (digits > 0 && digits <= 15 && c != u'.' && c != u'e' && c != u'E' && c != u'd' && c != u'D') {
      const double value = double(whole);
      return negative ? -value : value;
    }
    i = 0;
  }

  std::string number;
  bool negative = false;
  char16_t c = next();
  if (c == u'+' || c == u'-') {
    negative = c == u'-';
    if (negative) number += '-';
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
  bool negativeExponent = false;
  if (c == u'e' || c == u'E' || c == u'd' || c == u'D') {
    ++i;
    std::string exponent = "e";
    const char16_t s = next();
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
      negativeExponent = s == u'-';
    }
  }
  // from_chars reads the ASCII text without regard to the locale; out of range it leaves the
  // value alone, and then the number is too large (infinity) or, with a negative exponent, too
  // small (0).
  double value = 0.0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    if (negativeExponent) return 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  return ec == std::errc() ? value : 0.0;
}

}  // namespace

double numberReading(QStringView text) {
  const double v = numberPrefixValue(text);
  return std::isfinite(v) ? v : 0.0;
}

namespace {

// The digits of a whole value below 10^15 (0 and -0 too), with "-" before a negative one, written
// at the end of `buffer`; returns where they begin. -1 for any other value.
int wholeDigits(double value, char16_t (&buffer)[20]) {
  if (!(std::fabs(value) < 1e15 && value == std::trunc(value))) return -1;
  int at = 20;
  const qint64 whole = static_cast<qint64>(value);
  quint64 digits = whole < 0 ? quint64(-whole) : quint64(whole);
  do {
    buffer[--at] = char16_t(u'0' + digits % 10);
    digits /= 10;
  } while (digits);
  if (whole < 0) buffer[--at] = u'-';
  return at;
}

}  // namespace

void appendPlainForm(QString& out, double value) {
  // A whole value is its digits, written here one by one; anything else is the shortest of 15
  // significant digits.
  char16_t text[20];
  const int at = wholeDigits(value, text);
  if (at >= 0)
    out.append(reinterpret_cast<const QChar*>(text + at), 20 - at);
  else
    out += QString::number(value, 'g', 15);
}

QString plainForm(double value) {
  char16_t text[20];
  const int at = wholeDigits(value, text);
  if (at >= 0) return QString(reinterpret_cast<const QChar*>(text + at), 20 - at);
  return QString::number(value, 'g', 15);
}

QString blankOrMinus(double value) {
  // A whole value (every amount a line is written with) is made in one allocation.
  char16_t text[20];
  const int at = wholeDigits(value, text);
  if (at >= 0) {
    QString out;
    out.reserve(20 - at + 1);
    if (text[at] != u'-') out.append(QLatin1Char(' '));
    out.append(reinterpret_cast<const QChar*>(text + at), 20 - at);
    return out;
  }
  const QString plain = QString::number(value, 'g', 15);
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

namespace {

// "00" to "99" one after another; the one-digit texts are the second characters of "00" to "09".
constexpr auto kDigitPairs = [] {
  std::array<char16_t, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = char16_t(u'0' + i / 10);
    pairs[2 * i + 1] = char16_t(u'0' + i % 10);
  }
  return pairs;
}();

QString fixedText(int at, int length) {
  return QString::fromRawData(reinterpret_cast<const QChar*>(kDigitPairs.data() + at), length);
}

}  // namespace

QString twoDigits(int value) {
  if (value >= 0 && value <= 99) return fixedText(2 * value, 2);
  return (QStringLiteral("00") + plainForm(value)).right(2);
}

QString sharedDigitText(QStringView field) {
  const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  if (field.size() == 2 && digit(field[0]) && digit(field[1]))
    return fixedText(2 * ((field[0].unicode() - u'0') * 10 + (field[1].unicode() - u'0')), 2);
  if (field.size() == 1 && digit(field[0])) return fixedText(2 * (field[0].unicode() - u'0') + 1, 1);
  return field.toString();
}

namespace {

bool isBlankChar(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000) || c == QChar(0x00A0) || c.isSpace();
}

// Trimmed of ASCII blanks, the ideographic space and no-break spaces.
QString trimBlanks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && isBlankChar(text[begin])) ++begin;
  while (end > begin && isBlankChar(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

bool allAsciiDigits(QStringView text) {
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

}  // namespace

YenRead readYen(const QString& original) {
  YenRead r;
  // Up to 15 ASCII digits alone (what most statements write) read as they are: narrowing and
  // trimming leave them so, and they hold no sign, yen mark, comma or fraction.
  if (!original.isEmpty() && original.size() <= 15 && allAsciiDigits(original)) {
    qint64 value = 0;
    for (const QChar c : original) value = value * 10 + (c.unicode() - u'0');
    r.value = value;
    return r;
  }
  // Full-width digits and signs are read as their ASCII forms.
  QString t = trimBlanks(original.normalized(QString::NormalizationForm_KC));
  const auto refuse = [&](const QString& why) {
    r.problem = why;
    return r;
  };
  if (t.isEmpty()) return refuse(QStringLiteral("金額がありません"));
  bool negative = false;
  bool sawSign = false;
  bool sawYen = false;
  // Signs and the yen mark may come in either order in front: "-￥1,234", "￥-1,234".
  for (;;) {
    if (t.isEmpty()) break;
    const QChar c = t[0];
    if (!sawSign && (c == QLatin1Char('-') || c == QChar(0x2212) || c == QChar(0x25B3) ||
                     c == QChar(0x25B2) || c == QLatin1Char('+'))) {
      negative = c != QLatin1Char('+');
      sawSign = true;
    } else if (!sawYen && (c == QChar(0x00A5) || c == QLatin1Char('\\'))) {
      sawYen = true;
    } else {
      break;
    }
    t = trimBlanks(t.mid(1));
  }
  if (t.endsWith(QChar(0x5186))) t = trimBlanks(t.chopped(1));  // 円
  // Digits, in groups of three between commas when there are commas, and an optional
  // fraction that must be zero.
  const qsizetype dot = t.indexOf(QLatin1Char('.'));
  const QStringView whole = dot < 0 ? QStringView(t) : QStringView(t).left(dot);
  const QStringView fraction = dot < 0 ? QStringView() : QStringView(t).mid(dot + 1);
  const auto unreadable = [&] { return refuse(QStringLiteral("金額「%1」が読めません").arg(trimBlanks(original))); };
  if (whole.isEmpty() || !allAsciiDigits(fraction)) return unreadable();
  // A dot before three digits after one to three may group thousands, as where a comma is the
  // decimal mark ("1.000" = 1000): neither reading is taken.
  if (dot >= 0 && fraction.size() == 3 && whole.size() <= 3 && !whole.contains(QLatin1Char(','))) return unreadable();
  QString digits;
  if (whole.contains(QLatin1Char(','))) {
    const QList<QStringView> groups = whole.split(QLatin1Char(','));
    for (qsizetype g = 0; g < groups.size(); ++g) {
      const qsizetype len = groups[g].size();
      if (!allAsciiDigits(groups[g]) || (g == 0 ? (len < 1 || len > 3) : len != 3)) return unreadable();
      digits += groups[g];
    }
  } else {
    if (!allAsciiDigits(whole)) return unreadable();
    digits = whole.toString();
  }
  for (QChar c : fraction)
    if (c != QLatin1Char('0'))
      return refuse(QStringLiteral("金額「%1」に円未満の端数があります").arg(trimBlanks(original)));
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  if (digits.size() > 15) return refuse(QStringLiteral("金額「%1」が大きすぎます").arg(trimBlanks(original)));
  const qint64 value = digits.toLongLong();
  if (value >= kYenLimit) return refuse(QStringLiteral("金額「%1」が大きすぎます").arg(trimBlanks(original)));
  r.value = negative ? -value : value;
  return r;
}

}  // namespace ledger
