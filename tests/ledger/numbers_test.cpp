/*
 * Checks the ledger's number helpers: numberReading turns the start of a text into a double,
 * plainForm, blankOrMinus and printForm write a double back as text, twoDigits and sharedDigitText
 * give short digit texts, and amountValueProblem and amountTextProblem refuse amounts. The reading
 * cases fix where a number ends, and the form cases fix the bytes written for each value. The
 * limit tests tie these together: a value at or above 10^15 gets an exponent form and is refused
 * as an amount.
 */
#include <gtest/gtest.h>

#include "ledger/numbers.h"

#include <limits>

using namespace ledger;

// One text and the double numberReading must give for it, shared by both reading tests.
struct ReadingCase {
  const char* text;
  double value;
};

TEST(NumberReading, ReadsTheNumberAtTheStartOfTheText) {
  // Reading stops at the first character that cannot continue the number: "1,200" gives 1. Blanks
  // inside are skipped, so "3 00" gives 300. A leading quote gives 0.
  const ReadingCase cases[] = {
      {"1200", 1200},  {" 1200", 1200},  {"1,200", 1},     {"", 0},        {"abc", 0},
      {"-350", -350},  {"3 00", 300},    {"12a", 12},      {"1.08", 1.08}, {"-0", 0},
      {"1e3", 1000},   {"1e", 1},        {" - 5", -5},     {".5", 0.5},    {"+7", 7},
      {"3", 3},        {"0501", 501},    {"\"12\"", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(numberReading(QString::fromUtf8(c.text)), c.value) << c.text;
}

// One value with its expected plain, sign-column and print texts.
struct FormCase {
  double value;
  const char* plain;
  const char* blankOrMinusText;
  const char* print;
};

TEST(NumberForms, PlainBlankOrMinusAndPrintForms) {
  // blankOrMinus puts a blank where a minus sign would stand, and printForm adds one trailing
  // blank; -0.0 is written as "0" in all three forms.
  const FormCase cases[] = {
      {1200, "1200", " 1200", " 1200 "},
      {-350, "-350", "-350", "-350 "},
      {0, "0", " 0", " 0 "},
      {-0.0, "0", " 0", " 0 "},
      {103.95, "103.95", " 103.95", " 103.95 "},
      {-2500, "-2500", "-2500", "-2500 "},
      {1234567890123.0, "1234567890123", " 1234567890123", " 1234567890123 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plainForm(c.value), QString::fromUtf8(c.plain)) << c.value;
    EXPECT_EQ(blankOrMinus(c.value), QString::fromUtf8(c.blankOrMinusText)) << c.value;
    EXPECT_EQ(printForm(c.value), QString::fromUtf8(c.print)) << c.value;
  }
}

TEST(NumberForms, TwoDigitsKeepsTheLastTwoCharacters) {
  EXPECT_EQ(twoDigits(0), "00");
  EXPECT_EQ(twoDigits(5), "05");
  EXPECT_EQ(twoDigits(12), "12");
  // Only the last two characters are kept, so 2005 gives "05", not an error.
  EXPECT_EQ(twoDigits(2005), "05");
}

TEST(NumberReading, FractionsExponentsAndBlanksInsideTheNumber) {
  // D or d is read as the exponent mark, so "2D3" is 2000. An overflowing "1e999" reads 0, a
  // full-width digit ends the number, and "7e-" stops before the unfinished exponent.
  const ReadingCase cases[] = {
      {"5.", 5},          {"-.5", -0.5},      {"1.05*99", 1.05},  {"2D3", 2000},     {"2d-1", 0.2},
      {"1e+2x", 100},     {"1 e 2", 100},     {"\t12\t3", 123},   {"1e999", 0},      {"-", 0},
      {"+", 0},           {".", 0},           {"0.1", 0.1},       {"123456789012", 123456789012.0},
      {"９", 0},          {"12３", 12},       {"7e-", 7},         {"- 1 2 . 5", -12.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(numberReading(QString::fromUtf8(c.text)), c.value) << c.text;
}

// The plain form writes every whole number below 10^15 as its digits; from 10^15 on the
// system's conversion switches to the exponent form. Amounts are refused from there on.
TEST(NumberForms, AtAndJustAboveTenToTheFifteen) {
  EXPECT_EQ(plainForm(999999999999999.0), "999999999999999");
  EXPECT_EQ(plainForm(-999999999999999.0), "-999999999999999");
  EXPECT_EQ(plainForm(1e15), "1e+15");
  EXPECT_EQ(blankOrMinus(999999999999999.0), " 999999999999999");
  // The exponent text still reads back exactly, so the refusal of 10^15 comes from
  // amountValueProblem, not from reading.
  EXPECT_EQ(numberReading(plainForm(1e15)), 1e15);
}

TEST(AmountValue, OnlyFiniteAmountsTheNumberFormWritesExactlyAreTaken) {
  const struct {
    double value;
    bool taken;
  } cases[] = {
      {0, true},
      {1200, true},
      {-350, true},
      {103.95, true},
      {999999999999999.0, true},
      {-999999999999999.0, true},
      {1e15, false},
      {-1e15, false},
      {123456789.0 * 123456789.0, false},
      {std::numeric_limits<double>::infinity(), false},
      {-std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  // An empty problem text means the amount is taken; 123456789 squared is about 1.5e16, above the
  // limit.
  for (const auto& c : cases) EXPECT_EQ(amountValueProblem(c.value).isEmpty(), c.taken) << c.value;
}

TEST(AmountValue, AnAmountTextThatOverflowsIsRefused) {
  EXPECT_TRUE(amountTextProblem(" 1200").isEmpty());
  EXPECT_TRUE(amountTextProblem("").isEmpty());
  EXPECT_TRUE(amountTextProblem("abc").isEmpty());  // reads as 0, as every amount text does
  EXPECT_FALSE(amountTextProblem(" inf").isEmpty());
  EXPECT_FALSE(amountTextProblem("1e400").isEmpty());
  // This is the exponent text of that same product, refused once read.
  EXPECT_FALSE(amountTextProblem(" 1.52415787501905e+16").isEmpty());
}

TEST(NumberForms, TwoDigitTextsAreSharedYetEachHoldersOwn) {
  struct Case {
    int value;
    const char* text;
  };
  // 100 gives "00" and -5 gives "-5", since only the last two characters of the plain digits
  // remain.
  for (const Case& c : {Case{0, "00"}, Case{7, "07"}, Case{42, "42"}, Case{99, "99"}, Case{100, "00"}, Case{123, "23"},
                        Case{-5, "-5"}})
    EXPECT_EQ(twoDigits(c.value), QString::fromLatin1(c.text)) << c.value;
  // Days, months and category numbers of one or two ASCII digits; anything else as written.
  for (const char* field : {"5", "05", "31", "00", "123", "a", "", " 5", "5 "})
    EXPECT_EQ(sharedDigitText(QString::fromLatin1(field)), QString::fromLatin1(field)) << field;
  // Full-width digits are not ASCII and come back as written.
  EXPECT_EQ(sharedDigitText(QStringLiteral("０５")), QStringLiteral("０５"));
  // A text changed by whoever holds it leaves the next one as it was, and it ends where a C
  // string would.
  QString mine = twoDigits(7);
  // Editing the returned text in place must not reach the shared copy that the next call hands
  // out.
  mine[0] = QLatin1Char('x');
  mine.append(QLatin1Char('!'));
  EXPECT_EQ(mine, "x7!");
  EXPECT_EQ(twoDigits(7), "07");
  EXPECT_EQ(sharedDigitText(u"7"), "7");
  // Reading the raw UTF-16 buffer up to its terminating zero gives exactly "31".
  EXPECT_EQ(QString::fromUtf16(twoDigits(31).utf16()), "31");
}
