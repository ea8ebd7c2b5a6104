/*
 * Builds and steps YearMonth values, the book's months from 1990/01 to 2089/12. Every way from
 * texts or numbers to a YearMonth ends in of(), which holds the year and month ranges; two-digit
 * texts first get their full year from fromTwoDigits. thisMonth clamps the clock instead of
 * refusing it, and next and previous step a month already held, wrapping at the ends, so each of
 * them builds its result directly.
 */
#include "ledger/yearmonth.h"

#include <QRegularExpression>

#include "ledger/clock.h"
#include "ledger/helpers.h"
#include "ledger/numbers.h"

namespace ledger {

namespace {
constexpr int kFirstYear = 1990;
constexpr int kLastYear = 2089;

// A year (1990..2089) or a month (1..12) as two digits.
QString two(int v) { return twoDigits(v % 100); }
}  // namespace

std::optional<YearMonth> YearMonth::fromTexts(const QString& yy, const QString& mm) {
  if (!isTwoDigits(yy) || !isTwoDigits(mm)) return std::nullopt;
  return fromTwoDigits(yy.toInt(), mm.toInt());
}

std::optional<YearMonth> YearMonth::fromTwoDigits(int yy, int mm) {
  if (yy < 0 || yy > 99 || mm < 1 || mm > 12) return std::nullopt;
  // Example: "24" gives 2024 and "95" gives 1995; 0..89 fall in 2000..2089 and 90..99 in
  // 1990..1999.
  return of((yy < 90 ? 2000 : 1900) + yy, mm);  // the century rule
}

std::optional<YearMonth> YearMonth::fromYymm(const QString& yymm) {
  if (yymm.size() != 4) return std::nullopt;
  return fromTexts(yymm.left(2), yymm.right(2));
}

std::optional<YearMonth::Typed> YearMonth::typedParts(const QString& text) {
  // Example: " 2024/5 " matches with year 2024 and month 5, while "24/05" and "2024-5-1" do not
  // match.
  static const QRegularExpression form(QStringLiteral("^(\\d{4})[-/](\\d{1,2})$"));
  const auto m = form.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return Typed{m.captured(1).toInt(), m.captured(2).toInt()};
}

std::optional<YearMonth> YearMonth::fromText(const QString& text) {
  const auto typed = typedParts(text);
  if (!typed) return std::nullopt;
  return of(typed->year, typed->month);
}

std::optional<YearMonth> YearMonth::of(int year, int month) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) return std::nullopt;
  return YearMonth(year, month);
}

std::optional<YearMonth> YearMonth::fromIndex(int index) {
  if (index < 0) return std::nullopt;
  // Example: 24292 gives 24292 / 12 = 2024 and 24292 % 12 + 1 = 5, the month 2024/05; of() refuses
  // an index whose year falls outside the book.
  return of(index / 12, index % 12 + 1);
}

YearMonth YearMonth::thisMonth() {
  const QDate d = today();
  // A clock outside the book's years is taken to its nearest end.
  if (d.year() < kFirstYear) return YearMonth(kFirstYear, 1);
  if (d.year() > kLastYear) return YearMonth(kLastYear, 12);
  return YearMonth(d.year(), d.month());
}

QString YearMonth::yy() const { return two(year_); }
QString YearMonth::mm() const { return two(month_); }

QString YearMonth::shown() const {
  return QStringLiteral("%1/%2").arg(year_).arg(month_, 2, 10, QLatin1Char('0'));
}

YearMonth YearMonth::next() const {
  if (month_ < 12) return YearMonth(year_, month_ + 1);
  return YearMonth(year_ == kLastYear ? kFirstYear : year_ + 1, 1);
}

YearMonth YearMonth::previous() const {
  if (month_ > 1) return YearMonth(year_, month_ - 1);
  return YearMonth(year_ == kFirstYear ? kLastYear : year_ - 1, 12);
}

int YearMonth::days() const {
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The plain every-fourth-year rule is exact over 1990..2089, since 2000 is a leap year.
  if (month_ == 2 && year_ % 4 == 0) return 29;
  return lengths[month_ - 1];
}

}  // namespace ledger
