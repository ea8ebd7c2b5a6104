// Sorting a month's lines by day with the exchange sort.
#include "common/testsupport.h"
#include "entry/editing_logic.h"

using namespace entry;

// Runs in a data folder like the other entry tests and adds nothing of its own.
class SortTest : public DataDirTest {};

TEST_F(SortTest, ExchangeSortOrdersByDayAndIsNotStable) {
  struct Case {
    const char* what;
    QStringList before;
    QStringList after;
  };
  // In the first case the keys are 505, 505, 503: the exchange sort moves C first and leaves B
  // ahead of A, reversing two lines of the same day.
  const Case cases[] = {
      {"A and B of day 05, C of day 03", {"0505A,3,1", "0505B,3,2", "0503C,3,3"}, {"0503C,3,3", "0505B,3,2", "0505A,3,1"}},
      {"carry-over stays first, a quoted line keeps its quote",
       {"0501繰越,1,100", "\"0520ケーキ\",3, 500", "0510パン,3, 200"},
       {"0501繰越,1,100", "0510パン,3, 200", "\"0520ケーキ\",3, 500"}},
      {"already in order", {"0501繰越,1,0", "0502a,3,1", "0502b,3,1", "0531c,3,1"},
       {"0501繰越,1,0", "0502a,3,1", "0502b,3,1", "0531c,3,1"}},
      {"a line without a number sorts first", {"0503x,3,1", "abc,3,1"}, {"abc,3,1", "0503x,3,1"}},
  };
  // Each case rewrites the same cash file for May 2024 before sorting it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeLinesCrLf("G002405.D20", c.before);
    const Outcome o = sortMonth(book, "00", ym("24", "05"));
    // changed is true even for lines that were already in order.
    EXPECT_TRUE(o.changed);
    EXPECT_TRUE(o.messages.isEmpty());
    EXPECT_EQ(bytesOf("G002405.D20"), crlf(c.after));
  }
  // Sorting touches neither the balance files nor the backup.
  EXPECT_FALSE(exists("Z00"));
  EXPECT_FALSE(exists("file.tmp"));
}

TEST_F(SortTest, LinesGainCrLfButKeepTheirContent) {
  // Written with LF and no final line break; the sorted file ends every line with CRLF.
  writeCp932("G002405.D20", "0510b,3, 2\n0502a,3,1");
  EXPECT_TRUE(sortMonth(book, "00", ym("24", "05")).changed);
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0502a,3,1", "0510b,3, 2"}));
}

TEST_F(SortTest, TwoHundredLinesAreSortedTwoHundredAndOneAreNot) {
  for (int count : {200, 201}) {
    SCOPED_TRACE(count);
    QStringList lines;
    for (int i = 0; i < count; ++i) lines.append(QStringLiteral("05%1品%2,3,1").arg(31 - i % 31, 2, 10, QChar('0')).arg(i));
    writeLinesCrLf("G002405.D20", lines);
    const Outcome o = sortMonth(book, "00", ym("24", "05"));
    if (count == 200) {
      EXPECT_TRUE(o.changed);
      EXPECT_TRUE(o.background.isEmpty());
      QStringList expected = lines;
      // The expected order comes from the same exchangeSort, so this checks that sortMonth writes
      // what that sort produces.
      exchangeSort(expected);
      EXPECT_EQ(bytesOf("G002405.D20"), crlf(expected));
      EXPECT_TRUE(textOf("G002405.D20").startsWith("0501"));
    } else {
      EXPECT_FALSE(o.changed);
      // Past 200 lines nothing is written; the outcome carries a background text and a beep, and
      // the program is not ended.
      EXPECT_EQ(o.background, "ﾃﾞｰﾀが200ｵｰﾊﾞｰ");
      EXPECT_TRUE(o.beep);
      EXPECT_EQ(bytesOf("G002405.D20"), crlf(lines));
    }
    EXPECT_TRUE(endedWith.isEmpty());
  }
}

TEST_F(SortTest, EmptyFileStaysEmptyAndMissingFileIsNotCreated) {
  writeBytes("G002405.D20", QByteArray());
  const Outcome empty = sortMonth(book, "00", ym("24", "05"));
  EXPECT_FALSE(empty.changed);
  EXPECT_TRUE(empty.messages.isEmpty());
  EXPECT_EQ(bytesOf("G002405.D20"), QByteArray());

  // April has no file: a message is returned and no file is created.
  const Outcome missing = sortMonth(book, "00", ym("24", "04"));
  EXPECT_FALSE(missing.changed);
  EXPECT_EQ(missing.messages, QStringList{"この月のデータはありません（ソートするものがありません）"});
  EXPECT_FALSE(exists("G002404.d20"));
}

TEST_F(SortTest, AMonthAfterThisMonthCanBeSorted) {
  writeLinesCrLf("G002407.d20", {"0709b,3,1", "0701繰越,1,0"});
  EXPECT_TRUE(sortMonth(book, "00", ym("24", "07")).changed);
  EXPECT_EQ(bytesOf("G002407.d20"), crlf({"0701繰越,1,0", "0709b,3,1"}));
}

TEST_F(SortTest, SortKeyReadsMonthAndDay) {
  EXPECT_EQ(sortKey("0503パン,3,1"), 503);
  // The key is the first four digits, read after a leading quote; an empty line or one not
  // starting with digits gives 0.
  EXPECT_EQ(sortKey("\"0503パン\",3,1"), 503);
  EXPECT_EQ(sortKey("1231x,3,1"), 1231);
  EXPECT_EQ(sortKey(""), 0);
  EXPECT_EQ(sortKey("x503,3,1"), 0);
}
