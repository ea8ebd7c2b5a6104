#include <gtest/gtest.h>

#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"

#include <algorithm>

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

// The line reader of the whole-book readers (report, search, check, export) gives each line's
// fields as views into the text: they must be exactly the fields readFields gives that line,
// with the same blank-line, line-end and quote rules.
TEST(LineReader, GivesEachLinesFieldsAsReadFieldsDoes) {
  const QString text = QString::fromUtf8(
      "0501繰越,1, 1000\r\n"           // 1: an entry
      "   \t \r\n"                      // 2: blanks only: no entry
      "\"0502パン,ケーキ\",3, 198\n"    // 3: a quoted comma, a lone LF
      "0503a,3\r"                       // 4: two fields, a lone CR
      "0504a,b,3,4\r\n"                 // 5: four fields
      "\u3000\r\n"                      // 6: an ideographic space only: white space, no entry
      "\"0506x\" y,3,\"5\r\n"           // 7: text after a closing quote is passed over; a quote
                                        //    left open runs to the end of this line only
      "0507c,3,\r\n"                    // 8: a comma at the end: an empty third field
      "\r\n"                            // 9: empty
      "0509d,2, 7");                    // 10: no line end at the end
  const QStringList lines = ledger::splitLines(text);
  struct Expected {
    int number;
    qsizetype count;
  };
  const Expected expected[] = {{1, 3}, {3, 3}, {4, 2}, {5, 4}, {7, 3}, {8, 3}, {10, 3}};
  LineReader reader(text);
  EntryLine line;
  for (const Expected& e : expected) {
    ASSERT_TRUE(reader.next(&line)) << e.number;
    EXPECT_EQ(line.number, e.number);
    EXPECT_EQ(line.text, lines[e.number - 1]) << e.number;
    EXPECT_EQ(line.fields.count, e.count) << e.number;
    EXPECT_EQ(line.isEntry(), e.count == 3) << e.number;
    const QStringList fields = readFields(lines[e.number - 1]);
    ASSERT_EQ(fields.size(), e.count) << e.number;
    const QStringView views[] = {line.entry().f1, line.entry().f2, line.entry().f3};
    for (qsizetype k = 0; k < std::min<qsizetype>(3, e.count); ++k) EXPECT_EQ(views[k], fields[k]) << e.number << " " << k;
  }
  EXPECT_FALSE(reader.next(&line));
  EXPECT_FALSE(reader.next(&line));  // and stays at the end

  // The quoted product keeps its comma; the open quote's field is the rest of its line.
  LineReader again(text);
  ASSERT_TRUE(again.next(&line) && again.next(&line));
  EXPECT_EQ(line.entry().f1, QString::fromUtf8("0502パン,ケーキ"));
  EXPECT_EQ(line.entry().product(), QString::fromUtf8("パン,ケーキ"));
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(again.next(&line));
  EXPECT_EQ(line.number, 7);
  EXPECT_EQ(line.entry().f1, QString::fromUtf8("0506x"));
  EXPECT_EQ(line.entry().f3, QString::fromUtf8("5"));
}

TEST(LineReader, ATextWithoutLinesGivesNone) {
  for (const char* text : {"", "\r\n", "  \r\n\t\n", "\r\r\n\n"}) {
    const QString decoded = QString::fromUtf8(text);  // the reader keeps a view of it
    LineReader reader(decoded);
    EntryLine line;
    EXPECT_FALSE(reader.next(&line)) << text;
  }
}

// The views stay valid with the text, not with the reader: the whole-book readers keep a month's
// text beside its entries.
TEST(LineReader, EntriesAreViewsIntoTheTextTheyCameFrom) {
  const QString text = QString::fromUtf8("0501繰越,1,-2500\r\n0502給料,1, 300000\r\n0503パン,3, 198\r\n");
  QList<LedgerLineView> entries;
  {
    LineReader reader(text);
    EntryLine line;
    while (reader.next(&line)) entries.append(line.entry());
  }
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[2].f1.data(), text.constData() + text.indexOf(QString::fromUtf8("0503パン")));
  EXPECT_TRUE(entries[0].isCarryOver());
  EXPECT_EQ(entries[2].day(), QStringLiteral("03"));
  EXPECT_EQ(entries[2].toLine().text(), QString::fromUtf8("0503パン,3,198"));  // a field begins after blanks
  EXPECT_DOUBLE_EQ(monthNet(entries), -2500 + 300000 - 198);
  EXPECT_DOUBLE_EQ(monthNet(entries), monthNet(entriesFromText(text).entries));
}

// One decoder serves every file the store reads: a file that does not decode must not spoil the
// next, and a lone lead byte at the very end is a failure, not a dropped byte.
TEST_F(LedgerFileTest, AFileThatDoesNotDecodeLeavesTheNextReadWhole) {
  QByteArray good;
  ASSERT_TRUE(encodeCp932(QString::fromUtf8("0501繰越,1,0\r\n0502パン,3, 198\r\n"), &good));
  writeBytes("G002405.d20", good);
  writeBytes("G002406.d20", QByteArray("0601\x85\x40,1,0\r\n", 12));    // not CP932
  writeBytes("G002407.d20", good + QByteArray("\x83", 1));             // a lead byte alone at the end
  writeBytes("G002408.d20", QByteArray("0801\xFF,1,0\r\n"));           // half a character mid-line
  for (const char* bad : {"G002406.d20", "G002407.d20"}) {
    const FileText t = readText(book, bad);
    EXPECT_TRUE(t.exists) << bad;
    EXPECT_FALSE(t.ok) << bad;
    EXPECT_TRUE(t.text.isEmpty()) << bad;
    const FileText after = readText(book, "G002405.d20");
    ASSERT_TRUE(after.ok) << bad;
    EXPECT_EQ(after.text, QString::fromUtf8("0501繰越,1,0\r\n0502パン,3, 198\r\n")) << bad;
  }
  // What the store decodes is what decodeCp932 gives for the same bytes.
  QString direct;
  EXPECT_EQ(decodeCp932(QByteArray("0801\xFF,1,0\r\n"), &direct), readText(book, "G002408.d20").ok);
}
