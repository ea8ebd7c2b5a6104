#include <gtest/gtest.h>

#include "ledger/numbers.h"

using namespace ledger;

struct ReadingCase {
  const char* text;
  double value;
};

TEST(NumberReading, ReadsTheNumberAtTheStartOfTheText) {
  const ReadingCase cases[] = {
      {"1200", 1200},  {" 1200", 1200},  {"1,200", 1},     {"", 0},        {"abc", 0},
      {"-350", -350},  {"3 00", 300},    {"12a", 12},      {"1.08", 1.08}, {"-0", 0},
      {"1e3", 1000},   {"1e", 1},        {" - 5", -5},     {".5", 0.5},    {"+7", 7},
      {"3", 3},        {"0501", 501},    {"\"12\"", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(numberReading(QString::fromUtf8(c.text)), c.value) << c.text;
}

struct FormCase {
  double value;
  const char* plain;
  const char* blankOrMinusText;
  const char* print;
};

TEST(NumberForms, PlainBlankOrMinusAndPrintForms) {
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
    EXPECT_EQ(zettaiti(c.value), QString::fromUtf8(c.plain)) << c.value;
    EXPECT_EQ(blankOrMinus(c.value), QString::fromUtf8(c.blankOrMinusText)) << c.value;
    EXPECT_EQ(printForm(c.value), QString::fromUtf8(c.print)) << c.value;
  }
}

TEST(NumberForms, TwoDigitsKeepsTheLastTwoCharacters) {
  EXPECT_EQ(twoDigits(0), "00");
  EXPECT_EQ(twoDigits(5), "05");
  EXPECT_EQ(twoDigits(12), "12");
  EXPECT_EQ(twoDigits(2005), "05");
}

TEST(NumberReading, FractionsExponentsAndBlanksInsideTheNumber) {
  const ReadingCase cases[] = {
      {"5.", 5},          {"-.5", -0.5},      {"1.05*99", 1.05},  {"2D3", 2000},     {"2d-1", 0.2},
      {"1e+2x", 100},     {"1 e 2", 100},     {"\t12\t3", 123},   {"1e999", 0},      {"-", 0},
      {"+", 0},           {".", 0},           {"0.1", 0.1},       {"123456789012", 123456789012.0},
      {"９", 0},          {"12３", 12},       {"7e-", 7},         {"- 1 2 . 5", -12.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(numberReading(QString::fromUtf8(c.text)), c.value) << c.text;
}
