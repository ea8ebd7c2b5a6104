#pragma once
// The month: a year and a month of the book, made once from checked texts.
//
// The book's files name a month by two-digit texts ("24", "05"); the two-digit year is read by
// the century rule (below 90 is 20YY, else 19YY), so the book covers 1990 to 2089. A YearMonth
// always holds a real month: the texts are checked where it is made, and nothing after that
// needs to check them again.
#include <QString>
#include <compare>
#include <optional>

namespace ledger {

class YearMonth {
 public:
  // 2000/01: a real month, so that requests and containers can hold a month set afterwards.
  YearMonth() = default;
  // The month of two two-digit texts (YY by the century rule, MM 01 to 12); empty otherwise.
  static std::optional<YearMonth> fromTexts(const QString& yy, const QString& mm);
  // The month of two two-digit numbers (YY 0..99 by the century rule, MM 1..12); empty outside
  // them. The one place the century rule is applied.
  static std::optional<YearMonth> fromTwoDigits(int yy, int mm);
  // The month of "YYMM"; empty when it is not four digits of a month.
  static std::optional<YearMonth> fromYymm(const QString& yymm);
  // The month as people type it: "YYYY-MM" or "YYYY/MM" (the month may be one digit), blanks
  // around it ignored; empty when it is not of that form or outside the book's years.
  static std::optional<YearMonth> fromText(const QString& text);
  // The year and month of a text of that form, not yet checked to be a month of the book (the
  // month may be 0 or 13, the year outside 1990..2089): for callers that give such a text a
  // message or a rule of their own. Empty when the text is not of the form.
  struct Typed {
    int year = 0;
    int month = 0;
  };
  static std::optional<Typed> typedParts(const QString& text);
  // The month of a full year and month (1990..2089, 1..12); empty outside them.
  static std::optional<YearMonth> of(int year, int month);
  // The month of a count of months (year * 12 + month - 1), as index() gives.
  static std::optional<YearMonth> fromIndex(int index);
  // Today's month by the clock (ledger/clock.h).
  static YearMonth thisMonth();

  int year() const { return year_; }    // 1990..2089
  int month() const { return month_; }  // 1..12
  // The two-digit texts the files and the windows use.
  QString yy() const;
  QString mm() const;
  // "YYMM", the month part of a month file's name ("G" + account + YYMM + ".d20").
  QString yymm() const { return yy() + mm(); }
  // "YYYY/MM", as the windows show a month.
  QString shown() const;
  // A count of months, for comparing and stepping: year * 12 + month - 1.
  int index() const { return year_ * 12 + month_ - 1; }
  // The month after and before. The book's two-digit years wrap: the month after 2089/12 is
  // 1990/01, as the files' names do.
  YearMonth next() const;
  YearMonth previous() const;
  // The number of days of the month (February 29 days in the years divisible by 4).
  int days() const;
  // Whether the month lies after this month by the clock (the entry, edit and receipt checks).
  bool isAfterThisMonth() const { return *this > thisMonth(); }

  friend bool operator==(const YearMonth& a, const YearMonth& b) { return a.index() == b.index(); }
  friend std::strong_ordering operator<=>(const YearMonth& a, const YearMonth& b) { return a.index() <=> b.index(); }

 private:
  YearMonth(int year, int month) : year_(year), month_(month) {}
  int year_ = 2000;
  int month_ = 1;
};

}  // namespace ledger
