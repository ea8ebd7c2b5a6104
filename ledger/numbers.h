#pragma once
// The number texts of the ledger files: reading a number from a text and the three ways of
// writing one.
#include <QString>
#include <QStringView>
#include <optional>

namespace ledger {

// Number reading: the decimal number at the start of the text (sign, digits, fraction,
// exponent); blanks anywhere are ignored and reading stops at the first other character.
// A text without a number at its start reads as 0 ("1,200" reads as 1).
double numberReading(QStringView text);
inline double numberReading(const QString& text) { return numberReading(QStringView(text)); }

// The plain form: "-" before a negative value, no blank ("1200", "-350").
QString plainForm(double value);
// The same text written at the end of `out`, without a string of its own (for long tables).
void appendPlainForm(QString& out, double value);

// Blank-or-minus form: the plain form with one blank in front when the value is not negative.
QString blankOrMinus(double value);

// Print form: the blank-or-minus form followed by one blank, as a number alone in a file.
QString printForm(double value);

// Why an amount cannot be recorded, or an empty text when it can: a value that is not finite
// (an overflow gives infinity) or whose size the plain form no longer writes as exact digits
// (10^15 and above) would be stored as a text that reads back as another amount.
QString amountValueProblem(double value);

// The same check on an amount text as it would be stored: its number, read without the
// fallback to 0 that number reading gives an overflowing text, must be one amountValueProblem
// takes; "inf" and "nan" are refused too.
QString amountTextProblem(const QString& text);

// A whole number as two digits with a leading zero, keeping the last two characters.
QString twoDigits(int value);
// The text of a field of one or two ASCII digits (a day, a month, a category number), which
// many rows repeat, as a string over fixed characters that needs no copy of its own; any other
// field as a string of its own. (twoDigits gives 0 to 99 the same way.)
QString sharedDigitText(QStringView field);

// Amounts of whole yen below this (10^15) are held exactly; it is the ledger's limit.
constexpr qint64 kYenLimit = 1000000000000000LL;

// A yen amount as statements and people write it, or why it cannot be read: digits (full-width
// too), commas grouping three digits, a sign in front ("-", "−", "+", or "▲"/"△" for negative)
// and a yen mark ("¥", "￥", "\\") in either order, "円" after it, a fraction only when it is zero
// ("1,234.00"), blanks around. `problem` is "" when read.
struct YenRead {
  std::optional<qint64> value;
  QString problem;
};
YenRead readYen(const QString& text);

}  // namespace ledger
