#include <gtest/gtest.h>

#include "common/testsupport.h"
#include "ledger/fieldreader.h"

using namespace ledger;

TEST(FieldReader, SplitsFieldsAcrossLines) {
  const struct {
    const char* text;
    QStringList fields;
  } cases[] = {
      {"0305パン,3, 198\r\n", {"0305パン", "3", "198"}},
      {"0501繰越,1,1000\r\n0503パン,3, 198\r\n", {"0501繰越", "1", "1000", "0503パン", "3", "198"}},
      {"\"0305パン,ケーキ\",3, 198\r\n", {"0305パン,ケーキ", "3", "198"}},
      {"  \"q\" x ,3,4", {"q", "3", "4"}},
      {"a,b,\r\n", {"a", "b", ""}},
      {"a,b,", {"a", "b", ""}},
      {"a,,c", {"a", "", "c"}},
      {"", {}},
      {"\r\n\r\n", {}},
      {"1,2,3\n4,5,6", {"1", "2", "3", "4", "5", "6"}},
      {"食費,米,パン", {"食費", "米", "パン"}},
  };
  for (const auto& c : cases) EXPECT_EQ(readFields(QString::fromUtf8(c.text)), c.fields) << c.text;
}

TEST(FieldReader, ACommaInAProductShiftsLaterEntriesAndFailsAtTheEnd) {
  const LedgerRead read = entriesFromText(QString::fromUtf8("0305パン,ケーキ,3, 198\r\n0306米,3, 2000\r\n"));
  EXPECT_FALSE(read.complete);
  ASSERT_EQ(read.entries.size(), 2);
  EXPECT_EQ(read.entries[0].f1, QString::fromUtf8("0305パン"));
  EXPECT_EQ(read.entries[0].f2, QString::fromUtf8("ケーキ"));
  EXPECT_EQ(read.entries[1].f1, QString::fromUtf8("198"));  // shifted by one field
}

TEST(FieldReader, MonthNetCountsCategoriesOneAndSixteenAsIncome) {
  const LedgerRead read = entriesFromText(QString::fromUtf8(
      "0401繰越,1,-2500\r\n0402給料,1, 300000\r\n0403パン,3, 198\r\n0404振替>銀行,15, 3000\r\n"
      "0405振替<銀行,16, 1000\r\n0406謎,99, 2\r\n"));
  ASSERT_TRUE(read.complete);
  EXPECT_DOUBLE_EQ(monthNet(read.entries), -2500 + 300000 - 198 - 3000 + 1000 - 2);
}

class LedgerFileTest : public DataDirTest {};

TEST_F(LedgerFileTest, ReadingAFileWithBytesThatAreNotCp932Fails) {
  writeBytes("G002405.d20", QByteArray("0501\x85\x40,1,0\r\n", 12));
  const LedgerRead read = readLedger(book, "G002405.d20");
  EXPECT_TRUE(read.exists);
  EXPECT_FALSE(read.complete);
  EXPECT_TRUE(read.entries.isEmpty());
  EXPECT_FALSE(read.error.isEmpty());
}

TEST_F(LedgerFileTest, AMissingFileIsNotFound) {
  const LedgerRead read = readLedger(book, "G002405.d20");
  EXPECT_FALSE(read.exists);
  EXPECT_FALSE(read.complete);
}
