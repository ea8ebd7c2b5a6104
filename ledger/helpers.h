#pragma once
// Line splitting, the amount expression evaluator and the two-digit check of texts.
#include <QString>
#include <QStringList>

namespace ledger {

// splitAtCommas: splits a line at every comma into table entries 0, 1, ...; the table grows as
// needed, entries after the last piece keep what they held. Nothing is trimmed or unquoted.
void splitAtCommas(const QString& line, QStringList& table);

// The most terms an amount expression may have.
inline constexpr int kMaxExpressionTerms = 20;

// evaluateExpression: evaluates sums and differences of products such as "300*3+50". Returns
// false (and leaves result 0) when the expression has more than 20 terms.
bool evaluateExpression(double& result, const QString& expression);

// Whether the text is exactly two ASCII digits.
bool isTwoDigits(const QString& text);

}  // namespace ledger
