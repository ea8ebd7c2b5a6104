/*
 * Tests for the ledger helpers: stepping a YearMonth forward and back, and the century rule that
 * compares a two-digit year with today's month. They also cover splitAtCommas filling a list from
 * its first entry, evaluateExpression reading sums of products within its term limit, and
 * isTwoDigits.
 */
#include <gtest/gtest.h>

#include "common/testsupport.h"
#include "ledger/helpers.h"
#include "ledger/yearmonth.h"

using namespace ledger;

// A two-digit year and month, and the year and month expected one month later.
struct StepCase {
  const char* yy;
  const char* mm;
  const char* nextYY;
  const char* nextMM;
};

TEST(MonthStepping, ForwardAndBackwardAreMirrors) {
  const StepCase cases[] = {
      {"99", "12", "00", "01"}, {"24", "09", "24", "10"}, {"24", "04", "24", "05"},
      {"23", "12", "24", "01"}, {"89", "12", "90", "01"}, {"00", "01", "00", "02"},
  };
  for (const auto& c : cases) {
    const YearMonth month = ym(c.yy, c.mm);
    const YearMonth next = month.next();
    EXPECT_EQ(next.yy(), c.nextYY) << c.yy << "/" << c.mm;
    EXPECT_EQ(next.mm(), c.nextMM) << c.yy << "/" << c.mm;
    EXPECT_EQ(next.previous(), month);
  }
}

TEST(LineSplitting, FillsEntriesFromZero) {
  QStringList table;
  splitAtCommas("a,,b", table);
  EXPECT_EQ(table, (QStringList{"a", "", "b"}));

  QStringList whole{"old0", "old1"};
  // A text without a comma fills only entry 0.
  splitAtCommas("no comma", whole);
  EXPECT_EQ(whole, (QStringList{"no comma", "old1"}));  // later entries keep what they held

  QStringList untouched;
  splitAtCommas("3, \"x\" , 525", untouched);
  EXPECT_EQ(untouched, (QStringList{"3", " \"x\" ", " 525"}));  // nothing trimmed or unquoted
}

TEST(AmountExpression, SumsProducts) {
  // Multiplication binds before addition, so "1000-200*2" is 1000 - 400 = 600. Reading stops at a
  // character it does not take, so "1,000" gives 1, "12a" gives 12 and "3**2" gives 0. A space
  // inside digits is passed over ("3 00" is 300), and empty text gives 0.
  const struct {
    const char* expr;
    double value;
  } cases[] = {{"-500", -500}, {"1000-200*2", 600}, {"100*3+50", 350}, {"", 0},         {"300*3+50", 950},
               {"3**2", 0},    {"3 00", 300},       {"1,000", 1},      {"12a", 12},     {"1.08*500", 540},
               {"1.05*99", 103.95}, {"2*3*4", 24},  {"-5-5", -10},     {"+5", 5}};
  for (const auto& c : cases) {
    double result = -1;
    EXPECT_TRUE(evaluateExpression(result, QString::fromUtf8(c.expr))) << c.expr;
    // A tolerance is used because "1.05*99" only comes to roughly 103.95 in floating point.
    EXPECT_NEAR(result, c.value, 1e-9) << c.expr;
  }
}

TEST(AmountExpression, MoreThanTwentyTermsIsRefused) {
  QString twenty = "1";
  for (int i = 0; i < 19; ++i) twenty += "+1";
  double result = -1;
  EXPECT_TRUE(evaluateExpression(result, twenty));
  EXPECT_DOUBLE_EQ(result, 20);

  // Twenty terms are the most accepted; a refused expression still sets the result, to 0.
  EXPECT_FALSE(evaluateExpression(result, twenty + "+1"));
  EXPECT_DOUBLE_EQ(result, 0);

  // A leading minus counts as one term: "-1" and nineteen more signs make 21 terms.
  QString leading = "-1";
  for (int i = 0; i < 19; ++i) leading += "-1";
  EXPECT_FALSE(evaluateExpression(result, leading));
}

class MonthCheckTest : public DataDirTest {};

TEST_F(MonthCheckTest, CenturyRuleComparesWithTodaysMonth) {
  // With today fixed at May 2024, only a later month of 2024 or a year read as after 2024 counts
  // as after this month; two-digit years from 90 up are read in the 1900s.
  setToday(2024, 5, 15);
  EXPECT_FALSE(ym("24", "05").isAfterThisMonth());
  EXPECT_TRUE(ym("24", "06").isAfterThisMonth());
  EXPECT_FALSE(ym("99", "12").isAfterThisMonth());  // 1999
  EXPECT_TRUE(ym("89", "01").isAfterThisMonth());   // 2089
  EXPECT_FALSE(ym("90", "01").isAfterThisMonth());  // 1990
}

TEST(TwoDigitTexts, OnlyExactlyTwoAsciiDigits) {
  EXPECT_TRUE(isTwoDigits("05"));
  EXPECT_FALSE(isTwoDigits("5"));
  EXPECT_FALSE(isTwoDigits("-1"));
  EXPECT_FALSE(isTwoDigits("123"));
  EXPECT_FALSE(isTwoDigits("/."));
  // Full-width digits are refused: only the ASCII digits count.
  EXPECT_FALSE(isTwoDigits(QString::fromUtf8("０５")));
}
