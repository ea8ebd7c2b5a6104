#include <gtest/gtest.h>

#include "common/testsupport.h"

#include <QDir>
#include <QRegularExpression>
#include "ledger/datastore.h"
#include "ledger/ledgerops.h"
#include "ledger/rollforward.h"

using namespace ledger;

class RollForwardTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    allowWritesOutsideOperations();
  }
  Problems problems;
};

TEST_F(RollForwardTest, EntryInTheCurrentMonthChangesOnlyTheBalanceFile) {
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "0503パン,3, 198"});
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(bytesOf("Z00"), crlf({" 802 "}));
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,1000", "0503パン,3, 198"}));
  EXPECT_FALSE(exists("file.tmp"));
}

TEST_F(RollForwardTest, EntryThreeMonthsBackRewritesTheFollowingMonthsAndCreatesMissingOnes) {
  writeLinesCrLf("G012402.d20", {"0201繰越,1,1000", "0210パン,3, 198"});
  writeLinesCrLf("G012403.D20", {"0301繰越,1,0", "\"0305q\",3, 100"});
  // 24/04 is missing; 24/05 is this month.
  writeLinesCrLf("G012405.d20", {"0503米,3, 2000", "0501繰越,1,5"});
  rollForward(book, "01", ym("24", "02"), problems);
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
  // Only the carry-over amounts change; every other line keeps its bytes, quotes and blanks.
  EXPECT_EQ(bytesOf("G012403.D20"), crlf({"0301繰越,1, 802", "\"0305q\",3, 100"}));
  EXPECT_EQ(bytesOf("G012404.d20"), crlf({"0401繰越,1, 702"}));
  // A carry-over line in the middle keeps its place.
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0503米,3, 2000", "0501繰越,1, 702"}));
  EXPECT_EQ(bytesOf("Z01"), crlf({"-1298 "}));
  EXPECT_EQ(bytesOf("file.tmp"), bytesOf("G012405.d20"));
}

TEST_F(RollForwardTest, AMonthWithoutCarryOverLineGetsOneAppended) {
  setToday(2024, 6, 1);
  writeLinesCrLf("G002405.d20", {"0501繰越,1,0", "0502x,3, 2500"});
  writeLinesCrLf("G002406.d20", {"0603y,3, 10"});
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_EQ(bytesOf("G002406.d20"), crlf({"0603y,3, 10", "0601繰越,1,-2500"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({"-2510 "}));
}

TEST_F(RollForwardTest, CrossesTheCenturyStep) {
  setToday(2000, 1, 10);
  writeLinesCrLf("G009912.d20", {"1201繰越,1,100"});
  rollForward(book, "00", ym("99", "12"), problems);
  EXPECT_EQ(bytesOf("G000001.d20"), crlf({"0101繰越,1, 100"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 100 "}));
  EXPECT_EQ(fileNames(), (QStringList{"G000001.d20", "G009912.d20", "Z00"}));
}

// Years 90 to 99 are 1990 to 1999; 00 to 89 are 2000 to 2089.
TEST_F(RollForwardTest, Year90IsInTheLastCentury) {
  setToday(1991, 1, 5);
  writeLinesCrLf("G009012.d20", {"1201繰越,1,100", "1224x,3, 30"});
  rollForward(book, "00", ym("90", "12"), problems);
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G009101.d20"), crlf({"0101繰越,1, 70"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 70 "}));
}

TEST_F(RollForwardTest, AMonthOf1990RollsForwardToThisMonthOf2024) {
  setToday(2024, 2, 5);
  writeLinesCrLf("G009012.d20", {"1201繰越,1,100", "1224x,3, 30"});
  rollForward(book, "00", ym("90", "12"), problems);
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
  // 90/12 through 24/02: 399 month files and the balance file (24/02 was new, so no file.tmp).
  EXPECT_EQ(fileNames().size(), 399 + 1);
  EXPECT_EQ(bytesOf("G009101.d20"), crlf({"0101繰越,1, 70"}));
  EXPECT_EQ(bytesOf("G000001.d20"), crlf({"0101繰越,1, 70"}));
  EXPECT_EQ(bytesOf("G002402.d20"), crlf({"0201繰越,1, 70"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 70 "}));
}

TEST_F(RollForwardTest, AStartMonthAfterTodaysMonthChangesNothing) {
  writeLinesCrLf("G002406.d20", {"0601繰越,1,5"});
  rollForward(book, "00", ym("24", "06"), problems);
  rollForward(book, "00", ym("89", "01"), problems);  // 2089: never reached by stepping
  EXPECT_EQ(fileNames(), QStringList{"G002406.d20"});
}

TEST_F(RollForwardTest, StopsAtTheClocksMonthWhenTheProgramRanIntoANewMonth) {
  // Started in May, the clock now says June: the June file is made and the balance is June's.
  setToday(2024, 6, 2);
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "0531x,3, 100"});
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_EQ(bytesOf("G002406.d20"), crlf({"0601繰越,1, 900"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 900 "}));
}

TEST_F(RollForwardTest, AnUnreadableMonthStopsTheRollForwardBeforeIt) {
  setToday(2024, 7, 1);
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000"});
  // June has a product with a comma: its fields no longer come in threes.
  const QByteArray june = crlf({"0601繰越,1,0", "0602パン,ケーキ,3, 198"});
  writeBytes("G002406.d20", june);
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_EQ(bytesOf("G002406.d20"), june);
  // June's net cannot be read: nothing after it is carried from a guess.
  EXPECT_FALSE(exists("G002407.d20"));
  EXPECT_FALSE(exists("Z00"));
  ASSERT_EQ(problems.messages.size(), 1);
  EXPECT_TRUE(problems.text().contains("G002406.d20"));
}

TEST_F(RollForwardTest, AMonthThatCannotBeOpenedKeepsItsEntriesAndIsReported) {
  setToday(2024, 6, 1);
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000"});
  ASSERT_TRUE(QDir(book.folder()).mkpath("G002406.d20/x"));  // cannot be replaced
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_TRUE(QDir(path("G002406.d20/x")).exists());
  EXPECT_TRUE(problems.text().contains("G002406.d20"));
  EXPECT_FALSE(exists("Z00"));
}

// A month is a YearMonth, which cannot be made from texts that name none; an account text that
// is not two digits still names no file.
TEST_F(RollForwardTest, InvalidAccountTextsTouchNoFile) {
  rollForward(book, "-1", ym("24", "05"), problems);
  rollForward(book, "../x", ym("24", "05"), problems);
  rollForward(book, "", ym("24", "05"), problems);
  EXPECT_EQ(fileNames(), QStringList{});
}

class BroughtForwardTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    allowWritesOutsideOperations();
  }
  Problems problems;
};

TEST_F(BroughtForwardTest, ANewMonthFileStartsFromTheMonthsBeforeIt) {
  setToday(2024, 3, 20);
  writeLinesCrLf("G012401.d20", {"0101繰越,1,1000", "0110x,3, 300"});
  writeLinesCrLf("G012403.d20", {"0301繰越,1, 700", "0305y,3, 100"});
  ASSERT_TRUE(appendToMonth(book, "01", ym("24", "02"), {"0207パン,3, 200"}, problems));
  EXPECT_EQ(bytesOf("G012402.D20"), crlf({"0201繰越,1, 700", "0207パン,3, 200"}));
  rollForward(book, "01", ym("24", "02"), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(bytesOf("G012403.d20"), crlf({"0301繰越,1, 500", "0305y,3, 100"}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 400 "}));
}

TEST_F(BroughtForwardTest, AnAccountWithoutEarlierMonthsStartsFromZero) {
  ASSERT_TRUE(appendToMonth(book, "02", ym("24", "05"), {"0505x,1, 10"}, problems));
  EXPECT_EQ(bytesOf("G022405.D20"), crlf({"0501繰越,1, 0", "0505x,1, 10"}));
}

TEST_F(BroughtForwardTest, AnExistingMonthIsOnlyAppendedTo) {
  writeLinesCrLf("G002405.d20", {"0503a,3, 1"});
  ASSERT_TRUE(appendToMonth(book, "00", ym("24", "05"), {"0504b,3, 2"}, problems));
  EXPECT_EQ(fileNames(), QStringList{"G002405.d20"});
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0503a,3, 1", "0504b,3, 2"}));
}

TEST_F(RollForwardTest, RewritingACarryOverKeepsEveryOtherByteWhateverItsLineEnds) {
  // Mixed line ends, a product that holds "繰越" without being a carry-over, a carry-over in the
  // middle, and a last line without an end.
  const QString text = QStringLiteral(
      "0503繰越金の返金,1, 10\n0501繰越,1, 5\r0504ﾊﾟﾝ,3,  7\r\n\"0505繰越し\",3, 1\r\n0506米,3, 2");
  MonthRead month;
  month.exists = true;
  month.ok = true;
  ASSERT_TRUE(encodeCp932(text, &month.bytes));
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (const QString& l : lines) month.entries.append(EntryValue::of(*readLedgerLine(l)));
  const CarryRewrite rw = rewriteCarryOver(month, ym("24", QStringLiteral("05")), -300);
  QByteArray expected;
  ASSERT_TRUE(encodeCp932(QString(text).replace(QStringLiteral("0501繰越,1, 5"), QStringLiteral("0501繰越,1,-300")), &expected));
  EXPECT_EQ(rw.bytes, expected);
  EXPECT_TRUE(rw.changed);
  // Income 10, the carry-over -300, spending 7 + 1 + 2.
  EXPECT_DOUBLE_EQ(rw.net, 10 - 300 - 7 - 1 - 2);

  // The same balance again changes nothing.
  month.bytes = rw.bytes;
  const CarryRewrite again = rewriteCarryOver(month, ym("24", QStringLiteral("05")), -300);
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.bytes, rw.bytes);
}
