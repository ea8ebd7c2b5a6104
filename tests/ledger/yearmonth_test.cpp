// The month value: made only from texts that name a month, the century rule of the two-digit
// years, stepping across year ends, and the texts the files and windows use.
#include <gtest/gtest.h>

#include "ledger/clock.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/yearmonth.h"

using ledger::YearMonth;

TEST(YearMonthTest, IsMadeOnlyFromTwoDigitTextsOfAMonth) {
  struct Case {
    const char* yy;
    const char* mm;
    int year;  // 0: no month
    int month;
  };
  // Years 90–99 read as the 1990s and 00–89 as the 2000s, so months run from 1990/01 to 2089/12;
  // each text must be exactly two ASCII digits, with the month between 01 and 12.
  const Case cases[] = {
      {"24", "05", 2024, 5}, {"89", "12", 2089, 12}, {"90", "01", 1990, 1}, {"99", "12", 1999, 12},
      {"00", "01", 2000, 1}, {"24", "5", 0, 0},       {"24", "13", 0, 0},    {"24", "00", 0, 0},
      {"2024", "05", 0, 0}, {"２４", "05", 0, 0},      {"", "", 0, 0},        {"-1", "05", 0, 0},
  };
  for (const Case& c : cases) {
    const auto m = YearMonth::fromTexts(QString::fromUtf8(c.yy), QString::fromUtf8(c.mm));
    SCOPED_TRACE(std::string(c.yy) + "/" + c.mm);
    ASSERT_EQ(m.has_value(), c.year != 0);
    if (!m) continue;
    EXPECT_EQ(m->year(), c.year);
    EXPECT_EQ(m->month(), c.month);
    // Back to the texts the files use, unchanged.
    EXPECT_EQ(m->yy(), QString::fromUtf8(c.yy));
    EXPECT_EQ(m->mm(), QString::fromUtf8(c.mm));
    // The same month from the numbers of the texts.
    EXPECT_EQ(YearMonth::fromTwoDigits(m->yy().toInt(), m->mm().toInt()), m);
  }
  // of takes four-digit years and refuses any outside 1990–2089.
  EXPECT_FALSE(YearMonth::of(1989, 12));
  EXPECT_FALSE(YearMonth::of(2090, 1));
  EXPECT_FALSE(YearMonth::fromYymm("2405x"));
  EXPECT_EQ(YearMonth::fromTwoDigits(89, 12), YearMonth::of(2089, 12));
  EXPECT_EQ(YearMonth::fromTwoDigits(90, 1), YearMonth::of(1990, 1));
  // fromTwoDigits refuses numbers that no two-digit text could give, such as 100 or −1, and a
  // month past 12.
  EXPECT_FALSE(YearMonth::fromTwoDigits(100, 1));
  EXPECT_FALSE(YearMonth::fromTwoDigits(-1, 1));
  EXPECT_FALSE(YearMonth::fromTwoDigits(24, 13));
  EXPECT_EQ(YearMonth::fromYymm("2405"), YearMonth::of(2024, 5));
}

TEST(YearMonthTest, StepsAcrossYearEndsAndWrapsAsTheFileNamesDo) {
  EXPECT_EQ(YearMonth::of(2024, 12)->next(), YearMonth::of(2025, 1));
  EXPECT_EQ(YearMonth::of(2025, 1)->previous(), YearMonth::of(2024, 12));
  EXPECT_EQ(YearMonth::of(1999, 12)->next(), YearMonth::of(2000, 1));
  // Stepping wraps at the range's ends, from 2089/12 to 1990/01 and back, as the two-digit texts
  // go from 8912 to 9001.
  EXPECT_EQ(YearMonth::of(2089, 12)->next(), YearMonth::of(1990, 1));
  EXPECT_EQ(YearMonth::of(1990, 1)->previous(), YearMonth::of(2089, 12));
  // The texts step as the files' names do: 9912 is followed by 0001.
  EXPECT_EQ(YearMonth::of(1999, 12)->next().yymm(), "0001");
  EXPECT_EQ(YearMonth::of(2000, 1)->previous().yymm(), "9912");
  // Ordering is by the full year, so 1999/12 comes before 2000/01 even though its text 9912 sorts
  // after 0001.
  EXPECT_LT(*YearMonth::of(1999, 12), *YearMonth::of(2000, 1));
}

TEST(YearMonthTest, GivesTheTextsAndTheLengthOfTheMonth) {
  const YearMonth m = *YearMonth::of(2024, 2);
  // yymm() is the files' two-digit text and shown() is the windows' text with a four-digit year.
  EXPECT_EQ(m.yymm(), "2402");
  EXPECT_EQ(m.shown(), "2024/02");
  EXPECT_EQ(m.days(), 29);
  EXPECT_EQ(YearMonth::of(2023, 2)->days(), 28);
  // 2000 is divisible by 400, so its February has 29 days; 2023's has 28.
  EXPECT_EQ(YearMonth::of(2000, 2)->days(), 29);
  EXPECT_EQ(YearMonth::of(2024, 4)->days(), 30);
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) EXPECT_EQ(YearMonth::of(2023, month)->days(), lengths[month - 1]) << month;
}

TEST(YearMonthTest, ThisMonthFollowsTheClock) {
  // setToday fixes the day the month checks are made against.
  ledger::setToday(QDate(2026, 12, 13));
  EXPECT_EQ(YearMonth::thisMonth(), YearMonth::of(2026, 12));
  EXPECT_FALSE(YearMonth::of(2026, 12)->isAfterThisMonth());
  EXPECT_TRUE(YearMonth::of(2027, 1)->isAfterThisMonth());
  // 1990/01 is the range's first month, far before the clock's, so it is not after this month even
  // though 2089/12 steps to it.
  EXPECT_FALSE(YearMonth::of(1990, 1)->isAfterThisMonth());
  // The real clock is put back so that tests run later are not left on the fixed day.
  ledger::setToday(std::nullopt);
}

// Every listing of the book (report, search, check, export, the roll-forward's brought-forward
// balance) reads a month file's name with this one function.
TEST(MonthFileNameTest, ReadsTheAccountAndMonthOfAMonthFileName) {
  struct Case {
    const char* name;
    bool isMonthFile;
    const char* account;
    int accountNumber;
    std::optional<YearMonth> month;
  };
  // A name is a month file when it is G, two ASCII digits of account, four of year and month, then
  // .d20, with the letters in either case; a month outside 01–12 keeps the form but gives no
  // month.
  const Case cases[] = {
      {"G002405.d20", true, "00", 0, YearMonth::of(2024, 5)},
      {"g322412.D20", true, "32", 32, YearMonth::of(2024, 12)},
      {"G019001.d20", true, "01", 1, YearMonth::of(1990, 1)},
      {"G998912.d20", true, "99", 99, YearMonth::of(2089, 12)},
      {"G002413.d20", true, "00", 0, std::nullopt},  // month 13: a name of that form, no month
      {"G002400.d20", true, "00", 0, std::nullopt},
      {"G00240.d20", false, "", 0, std::nullopt},
      {"G0024051.d20", false, "", 0, std::nullopt},
      {"H002405.d20", false, "", 0, std::nullopt},
      {"G002405.d21", false, "", 0, std::nullopt},
      {"G002405xd20", false, "", 0, std::nullopt},
      {"G0a2405.d20", false, "", 0, std::nullopt},
      {"G００2405.d20", false, "", 0, std::nullopt},  // full-width digits are not the file's digits
      {"Z00", false, "", 0, std::nullopt},
      {"", false, "", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parts = ledger::parseMonthFileName(QString::fromUtf8(c.name));
    ASSERT_EQ(parts.has_value(), c.isMonthFile) << c.name;
    if (!parts) continue;
    EXPECT_EQ(parts->account, QString::fromUtf8(c.account)) << c.name;
    EXPECT_EQ(parts->accountNumber, c.accountNumber) << c.name;
    EXPECT_EQ(parts->month, c.month) << c.name;
    // yy and mm are the name's own four characters even without a month, e.g. 2413 from
    // G002413.d20.
    EXPECT_EQ(parts->yy + parts->mm, QString::fromUtf8(c.name).mid(3, 4)) << c.name;
  }
}

TEST(YearMonthTest, ReadsTheFormsPeopleTypeAMonthIn) {
  struct Case {
    const char* text;
    std::optional<YearMonth::Typed> typed;
    std::optional<YearMonth> month;
  };
  // typedParts needs a four-digit year, a - or / and a one- or two-digit month, with spaces around
  // allowed. It keeps out-of-range values such as 2024-13 or 1980-01, which fromText then turns
  // into no month.
  const Case cases[] = {
      {"2024-05", YearMonth::Typed{2024, 5}, YearMonth::of(2024, 5)},
      {" 2024/5 ", YearMonth::Typed{2024, 5}, YearMonth::of(2024, 5)},
      {"2024-13", YearMonth::Typed{2024, 13}, std::nullopt},
      {"1980-01", YearMonth::Typed{1980, 1}, std::nullopt},
      {"24-05", std::nullopt, std::nullopt},
      {"2024-005", std::nullopt, std::nullopt},
      {"2024.05", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto typed = YearMonth::typedParts(QString::fromUtf8(c.text));
    ASSERT_EQ(typed.has_value(), c.typed.has_value()) << c.text;
    if (typed) {
      EXPECT_EQ(typed->year, c.typed->year) << c.text;
      EXPECT_EQ(typed->month, c.typed->month) << c.text;
    }
    EXPECT_EQ(YearMonth::fromText(QString::fromUtf8(c.text)), c.month) << c.text;
  }
}
