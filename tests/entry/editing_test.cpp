// Rewriting one recorded line from the cells of its grid row.
#include <QFile>

#include "common/testsupport.h"
#include "entry/editing_logic.h"
#include "entry/monthgrid_logic.h"

using namespace entry;

namespace {

// May 24 for account 00: carry-over 1000, spending 198 and income 5000. The grid shows these
// newest first, so row 1 is 給料 and row 3 the carry-over.
const QStringList kMay = {"0501繰越,1,1000", "0503パン,3, 198", "0510給料,1, 5000"};

// The cells of a grid row as the month grid shows them.
QStringList rowCells(const ledger::Book& book, const QString& account, const QString& yy, const QString& mm, int row) {
  // Grid rows exclude the header, so grid row n is rows[n − 1]; value() returns an empty list for
  // a row that does not exist, and the size checks catch it.
  const MonthGrid grid = buildMonthGrid(book, account, ym(yy, mm));
  return grid.rows.value(row - 1);
}

}  // namespace

class EditingTest : public DataDirTest {};

// One edit: the grid row and column, the typed text, and the expected month file and Z00 contents.
struct EditCase {
  const char* what;
  int row;
  int col;
  const char* text;
  QStringList file;   // the whole file afterwards
  const char* z00;    // the balance file afterwards
};

TEST_F(EditingTest, EditingEachColumnRewritesOnlyThatLine) {
  // Z00 holds the balance after the last line: 1000 − 198 + 5000 = 5802. Spending 250 gives 5750,
  // income 6000 gives 1000 − 198 + 6000 = 6802, and a carry-over of 1200 gives 6002.
  const EditCase cases[] = {
      {"day", 2, 0, "07", {"0501繰越,1,1000", "0507パン,3,198", "0510給料,1, 5000"}, " 5802 "},
      {"product", 2, 1, "食パン", {"0501繰越,1,1000", "0503食パン,3,198", "0510給料,1, 5000"}, " 5802 "},
      {"spending", 2, 2, "250", {"0501繰越,1,1000", "0503パン,3,250", "0510給料,1, 5000"}, " 5750 "},
      {"category", 2, 3, "5", {"0501繰越,1,1000", "0503パン,5,198", "0510給料,1, 5000"}, " 5802 "},
      // Changed to income: the amount stands in the spending column, so it goes empty.
      {"category to income", 2, 3, "1", {"0501繰越,1,1000", "0503パン,1,", "0510給料,1, 5000"}, " 6000 "},
      {"income", 1, 4, "6000", {"0501繰越,1,1000", "0503パン,3, 198", "0510給料,1,6000"}, " 6802 "},
      {"carry-over amount", 3, 4, "1200", {"0501繰越,1,1200", "0503パン,3, 198", "0510給料,1, 5000"}, " 6002 "},
      {"carry-over day", 3, 0, "02", {"0502繰越,1,1000", "0503パン,3, 198", "0510給料,1, 5000"}, " 5802 "},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewritten on every case, because the previous case changed it.
    writeLinesCrLf("G002405.D20", kMay);
    QStringList cells = rowCells(book, "00", "24", "05", c.row);
    ASSERT_EQ(cells.size(), 6);
    cells[c.col] = QString::fromUtf8(c.text);
    // shownRows 3 is how many entries the grid showed; it matches the file, so the row is
    // accepted.
    const Outcome o = rewriteRow(book, "00", ym("24", "05"), c.row, 3, cells);
    EXPECT_TRUE(o.changed);
    EXPECT_TRUE(o.messages.isEmpty()) << o.messages.join("|").toStdString();
    // Only the edited line changes, and it loses the leading space of its amount; untouched lines
    // keep theirs.
    EXPECT_EQ(bytesOf("G002405.D20"), crlf(c.file));
    EXPECT_EQ(bytesOf("Z00"), crlf({QString::fromUtf8(c.z00)}));
    // The previous content stays in file.tmp as the one-step backup.
    EXPECT_EQ(bytesOf("file.tmp"), crlf(kMay));
  }
}

TEST_F(EditingTest, LastLineWithoutLineEndGainsOne) {
  // Written as raw CP932 bytes, with no CRLF after the last line.
  writeCp932("G002405.D20", "0501繰越,1,1000\r\n0503パン,3, 198");
  QStringList cells = rowCells(book, "00", "24", "05", 2);
  // In a two-entry file row 2 is the carry-over, and column 4 is its amount.
  cells[4] = "900";
  EXPECT_TRUE(rewriteRow(book, "00", ym("24", "05"), 2, 2, cells).changed);
  // After the rewrite every line, the last included, ends with CRLF.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,900", "0503パン,3, 198"}));
  EXPECT_EQ(bytesOf("file.tmp"), crlf({"0501繰越,1,1000", "0503パン,3, 198"}));
}

TEST_F(EditingTest, RowsFollowEntriesWhenTheFileHasBlankLines) {
  // A blank line carries no entry: row 1 is still the last entry, and the blank line stays.
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "", "0503パン,3, 198", ""});
  // Rows count entries only: of the two entries, row 1 is the later one, パン, though the file also
  // holds two blank lines.
  QStringList cells = rowCells(book, "00", "24", "05", 1);
  ASSERT_EQ(cells.value(1), "パン");
  cells[2] = "300";
  EXPECT_TRUE(rewriteRow(book, "00", ym("24", "05"), 1, 2, cells).changed);
  // The blank lines are kept where they were.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "", "0503パン,3,300", ""}));
}

TEST_F(EditingTest, EditInAnEarlierMonthRollsTheFollowingMonthsForward) {
  writeLinesCrLf("G002404.D20", {"0401繰越,1,1000", "0403パン,3, 100"});
  // A lowercase extension is still found, and the file keeps its name.
  writeLinesCrLf("G002405.d20", {"0501繰越,1,900", "0502米,3, 400"});
  QStringList cells = rowCells(book, "00", "24", "04", 1);
  cells[2] = "300";
  EXPECT_TRUE(rewriteRow(book, "00", ym("24", "04"), 1, 2, cells).changed);
  EXPECT_EQ(bytesOf("G002404.D20"), crlf({"0401繰越,1,1000", "0403パン,3,300"}));
  // April now closes at 1000 − 300 = 700, which becomes May's carry-over, written as " 700"; Z00
  // gets 700 − 400 = 300.
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1, 700", "0502米,3, 400"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 300 "}));
}

// A refused edit: the month, the file, the row chosen, how many rows the grid showed, and the
// expected message and beep.
struct RefusalCase {
  const char* what;
  const char* yy;
  const char* mm;
  QStringList file;
  int row;
  int shownRows;
  const char* message;
  bool beep;
};

TEST_F(EditingTest, RefusedEditsChangeNothing) {
  // The transfer case refuses without a beep; the out-of-date case passes shownRows 2 while its
  // file holds three entries.
  const RefusalCase cases[] = {
      {"month after this month", "24", "06", {"0601繰越,1,1000", "0603パン,3, 198"}, 1, 2,
       "更新は、今月か前の月の分のみです", true},
      // With the century rule, year 89 is 2089.
      {"year 89", "89", "01", {"0101繰越,1,1000", "0103パン,3, 198"}, 1, 2, "更新は、今月か前の月の分のみです", true},
      {"transfer line", "24", "05", {"0501繰越,1,1000", "0505振替>銀行,15, 3000"}, 1, 2,
       "口座間移動のあるデータは変更不可。削除は可。", false},
      {"grid out of date", "24", "05", {"0501繰越,1,1000", "0503パン,3, 198", "0504米,3, 500"}, 1, 2,
       "表示している行とファイルの内容が合いません。表示し直しましたので、もう一度選んでください。", true},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Account 00's month file name: G00, then year and month, then .D20.
    const QString name = QStringLiteral("G00%1%2.D20").arg(c.yy, c.mm);
    writeLinesCrLf(name, c.file);
    QStringList cells = rowCells(book, "00", c.yy, c.mm, c.row);
    // Any change will do, because every case is refused before anything is written.
    cells[1] = "変更";
    cells[2] = "1";
    const Outcome o = rewriteRow(book, "00", ym(c.yy, c.mm), c.row, c.shownRows, cells);
    EXPECT_FALSE(o.changed);
    EXPECT_EQ(o.messages, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(o.beep, c.beep);
    EXPECT_EQ(bytesOf(name), crlf(c.file));
    // No backup, no Z00 and an unchanged month file.
    EXPECT_FALSE(exists("file.tmp"));
    EXPECT_FALSE(exists("Z00"));
    // Removed, so that each case's month file is gone before the next case writes its own.
    QFile::remove(path(name));
  }
}

TEST_F(EditingTest, ALineThatWouldNotReadBackAsThreeFieldsIsNotWritten) {
  // Quoted fields may hold a comma; written back unquoted they would shift every later entry.
  // An amount typed with a leading double quote would swallow the lines after it.
  struct Case {
    const char* what;
    QStringList file;
    int row;
    int col;
    const char* text;
  };
  // Each case either has a quoted field holding a comma or types an amount that starts with a
  // double quote.
  const Case cases[] = {
      {"comma in a quoted product, amount edited", {"0501繰越,1,1000", "\"0503パン,ケーキ\",3, 198", "0510給料,1, 5000"}, 2, 2, "250"},
      {"comma in a quoted amount, day edited", {"0501繰越,1,1000", "0503パン,3,\"1,200\"", "0510給料,1, 5000"}, 2, 0, "04"},
      {"typed amount with a leading quote", {"0501繰越,1,1000", "0503パン,3, 198", "0510給料,1, 5000"}, 2, 2, "\"250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeLinesCrLf("G002405.D20", c.file);
    QStringList cells = rowCells(book, "00", "24", "05", c.row);
    ASSERT_EQ(cells.size(), 6);
    cells[c.col] = QString::fromUtf8(c.text);
    const Outcome o = rewriteRow(book, "00", ym("24", "05"), c.row, 3, cells);
    EXPECT_FALSE(o.changed);
    // kLineNotRewritable is the only message; nothing is written, backed up or rebalanced.
    EXPECT_EQ(o.messages, QStringList{kLineNotRewritable});
    EXPECT_EQ(bytesOf("G002405.D20"), crlf(c.file));
    EXPECT_FALSE(exists("file.tmp"));
    EXPECT_FALSE(exists("Z00"));
  }
}

TEST_F(EditingTest, YearNinetyCountsAsThe1990sAndPassesTheMonthCheck) {
  // Year 99 is read as 1999, before the current month, so the edit is allowed.
  writeLinesCrLf("G009912.D20", {"1201繰越,1,10", "1203パン,3, 5"});
  QStringList cells = rowCells(book, "00", "99", "12", 1);
  cells[2] = "7";
  EXPECT_TRUE(rewriteRow(book, "00", ym("99", "12"), 1, 2, cells).changed);
  EXPECT_EQ(bytesOf("G009912.D20"), crlf({"1201繰越,1,10", "1203パン,3,7"}));
}

TEST_F(EditingTest, MissingMonthFileIsReportedAndNotCreated) {
  // No file is written first, so the month file does not exist.
  const QStringList cells = {"03", "パン", "198", "3", "", "-198"};
  const Outcome o = rewriteRow(book, "00", ym("24", "05"), 1, 1, cells);
  EXPECT_FALSE(o.changed);
  ASSERT_EQ(o.messages.size(), 1);
  EXPECT_TRUE(o.messages[0].contains("G002405.D20")) << o.messages[0].toStdString();
  // The data directory stays empty: no month file, backup or Z00 appears.
  EXPECT_EQ(fileNames(), QStringList{});
}

TEST_F(EditingTest, BuildEditedLineTakesTheAmountOfTheCategorysKind) {
  // Category 3 is spending and takes column 2. Category 1 takes column 4, which leaves the amount
  // empty when that column is empty. Category 16 takes column 4 as typed, leading space included.
  // The balance cell "x" plays no part.
  EXPECT_EQ(buildEditedLine(ym("24", "05"), {"03", "パン", "198", "3", "", "x"}), "0503パン,3,198");
  EXPECT_EQ(buildEditedLine(ym("24", "05"), {"03", "パン", "198", "1", "", "x"}), "0503パン,1,");
  EXPECT_EQ(buildEditedLine(ym("24", "05"), {"10", "給料", "", "1", "5000", "x"}), "0510給料,1,5000");
  EXPECT_EQ(buildEditedLine(ym("24", "05"), {"10", "給料", "", "16", " 50", "x"}), "0510給料,16, 50");
}

TEST_F(EditingTest, ACategoryOfTheOtherKindAsksForTheAmountAgain) {
  struct Case {
    QStringList cellsAfter;  // the row with its new category
    const char* message;
  };
  // An income category with a spending amount asks for income, and spending category 5 with an
  // income amount asks for spending. The same kind, or no amount at all, asks for nothing.
  const Case cases[] = {
      {{"03", "パン", "198", "1", "", "0"}, "収入を再入力してください。"},
      {{"10", "給料", "", "5", "5000", "0"}, "支出を再入力してください。"},
      {{"03", "パン", "198", "5", "", "0"}, ""},
      {{"10", "給料", "", "1", "5000", "0"}, ""},
      {{"03", "パン", "", "1", "", "0"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cellsAfter.join("|").toStdString());
    EXPECT_EQ(reenterAmountMessage(c.cellsAfter), QString::fromUtf8(c.message));
  }
}

TEST_F(EditingTest, TypedTextsAreCheckedLikeNewEntries) {
  struct Case {
    int col;
    QString text;
    bool refused;
  };
  // Products refuse commas, 前月繰越, the transfer markers > and <, line breaks and characters such as
  // emoji. Amounts refuse commas, control and non-ASCII characters, 1e400, inf and 1e15, while
  // fifteen digits pass.
  const Case cases[] = {
      {1, "食パン", false},       {1, "", false},          {1, "パン,ケーキ", true}, {1, "前月繰越", true},
      {1, "振替>銀行", true},     {1, "a<b", true},        {1, "改\n行", true},      {1, QString::fromUtf8("😀"), true},
      {2, " 1200", false},        {2, "1,200", true},      {4, "12\r", true},        {4, QString::fromUtf8("\u00E9"), true},
      {0, "07", false},           {2, "1e400", true},      {4, " inf", true},        {2, "1e15", true},
      {4, " 999999999999999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // editedTextProblem returns an empty string when the text is accepted.
    EXPECT_EQ(!editedTextProblem(c.col, c.text).isEmpty(), c.refused);
  }
}

TEST_F(EditingTest, AfterAnEditOfAnEarlierMonthTheScratchFileHoldsTheCurrentMonthAsRolledForward) {
  writeLinesCrLf("G002404.D20", {"0401繰越,1,1000", "0403パン,3, 198"});
  // May's carry-over of 802 will not match April's new close, so the roll-forward has to change
  // May.
  writeLinesCrLf("G002405.D20", {"0501繰越,1,802", "0502米,3, 2000"});
  QStringList cells = rowCells(book, "00", "24", "04", 1);
  cells[2] = "300";
  ASSERT_TRUE(rewriteRow(book, "00", ym("24", "04"), 1, 2, cells).changed);
  EXPECT_EQ(bytesOf("G002404.D20"), crlf({"0401繰越,1,1000", "0403パン,3,300"}));
  // May's carry-over becomes 1000 − 300 = 700.
  const QByteArray may = crlf({"0501繰越,1, 700", "0502米,3, 2000"});
  EXPECT_EQ(bytesOf("G002405.D20"), may);
  // Not April's previous content: the roll-forward wrote May's new content over it.
  EXPECT_EQ(bytesOf("file.tmp"), may);
}
