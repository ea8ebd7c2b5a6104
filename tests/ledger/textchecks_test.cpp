/*
 * Checks the two line guards: a product name is refused for commas, line breaks, a text like
 * 前月繰越分, the > or < marks, or emoji, while another field is refused for commas, an opening quote
 * even after a space, line breaks or emoji.
 */
#include <gtest/gtest.h>

#include "ledger/textchecks.h"

using namespace ledger;

TEST(TextChecks, ProductsThatWouldBreakALedgerLineAreRefused) {
  const struct {
    const char* product;
    bool refused;
  } cases[] = {
      {"パン", false},        {"菓子パン 2個", false}, {"\"特売\"", false},  {"①ｱ～", false},
      {"パン,ケーキ", true},  {"パン\r\n", true},      {"前月繰越分", true}, {"振替>銀行", true},
      {"a<b", true},          {"😀", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!productTextProblem(QString::fromUtf8(c.product)).isEmpty(), c.refused) << c.product;
}

TEST(TextChecks, FieldsThatWouldShiftOrQuoteAreRefused) {
  const struct {
    const char* text;
    bool refused;
  } cases[] = {
      {" 198", false}, {"-500", false}, {"3", false},  {"12\"", false},
      {"1,000", true}, {"\"5", true},   {" \"5", true}, {"5\n", true}, {"😀", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!fieldTextProblem(QString::fromUtf8(c.text), "金額").isEmpty(), c.refused) << c.text;
  // The message names the field that was passed in, here 金額.
  EXPECT_EQ(fieldTextProblem("1,000", "金額"), QString::fromUtf8("金額に「,」（カンマ）は使えません"));
}
