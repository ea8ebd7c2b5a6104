#pragma once
// Month stepping, month lengths, line splitting and the amount expression evaluator.
#include <QString>
#include <QStringList>
#include <optional>

namespace ledger {

// plus_nengatu: steps YY/MM one month forward in place ("99"/"12" becomes "00"/"01").
void plus_nengatu(QString& yy, QString& mm);
// The mirror of plus_nengatu: one month back in place ("00"/"01" becomes "99"/"12").
void minus_nengatu(QString& yy, QString& mm);

// getumatu: the number of days of month MM of year YY as two digits, or empty for a month
// outside 1 to 12. February has 29 days when YY is divisible by 4.
QString getumatu(const QString& mm, const QString& yy);

// kanma_bunkatu: splits a line at every comma into table entries 0, 1, ...; the table grows
// as needed, entries after the last piece keep what they held. Nothing is trimmed or unquoted.
void kanma_bunkatu(const QString& line, QStringList& table);

// The most terms an amount expression may have.
inline constexpr int kMaxExpressionTerms = 20;

// siki_keisan: evaluates sums and differences of products such as "300*3+50". Returns false
// (and leaves result 0) when the expression has more than 20 terms.
bool siki_keisan(double& result, const QString& expression);

// The six-digit ledger month YYYYMM of YY/MM by the century rule ("20" when YY reads below
// 90, else "19"), read as a number as the entry checks do.
double ledgerMonthNumber(const QString& yy, const QString& mm);
// Today's YYYYMM.
int todayMonthNumber();
// Whether YY/MM lies after today's month (the entry, edit and receipt checks).
bool isAfterThisMonth(const QString& yy, const QString& mm);

// A month as a count of months by the century rule, for bounded stepping between months;
// empty when YY or MM is not two digits or MM is not 01 to 12.
std::optional<int> monthIndex(const QString& yy, const QString& mm);
// The same of the two numbers (YY 0..99, MM 1..12); empty outside them.
std::optional<int> monthIndex(int yy, int mm);
std::optional<int> todayMonthIndex();

// Whether the text is exactly two ASCII digits.
bool isTwoDigits(const QString& text);

}  // namespace ledger
