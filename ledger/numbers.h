#pragma once
// The number texts of the ledger files: reading a number from a text and the three ways of
// writing one.
#include <QString>

namespace ledger {

// Number reading: the decimal number at the start of the text (sign, digits, fraction,
// exponent); blanks anywhere are ignored and reading stops at the first other character.
// A text without a number at its start reads as 0 ("1,200" reads as 1).
double numberReading(const QString& text);

// zettaiti: the plain form, "-" before a negative value, no blank ("1200", "-350").
QString zettaiti(double value);
inline QString plainForm(double value) { return zettaiti(value); }

// Blank-or-minus form: the plain form with one blank in front when the value is not negative.
QString blankOrMinus(double value);

// Print form: the blank-or-minus form followed by one blank, as a number alone in a file.
QString printForm(double value);

// A whole number as two digits with a leading zero, keeping the last two characters.
QString twoDigits(int value);

}  // namespace ledger
