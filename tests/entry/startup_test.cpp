/*
 * Checks the start-up steps against files in the fixture's folder: the first run writing zero
 * balances, each new month's files carrying readable balances forward, and the reading of the
 * account list, menu and rate files. It also checks the month grid built from one account's month
 * file, with rows in reverse file order and a running balance, and when that balance may be saved.
 * The last tests cover the data-folder checks, the read-only start message and the book made in
 * the home folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/testsupport.h"
#include "entry/monthgrid_logic.h"
#include "entry/startup_logic.h"
#include "ledger/datastore.h"

using namespace entry;

class StartupTest : public DataDirTest {
 protected:
  // Gathers what the setup calls report; tests expecting a clean run check that it stays empty.
  ledger::Problems problems;
};

TEST_F(StartupTest, FirstRunWritesZeroBalancesAndNewMonthFiles) {
  writeLinesCrLf("口座名.dat", {"銀行", "カード"});
  // No balance file exists before the first run.
  ASSERT_FALSE(readBalanceFile(book, "00"));
  EXPECT_TRUE(firstRunSetup(book, problems));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 0 "}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 0 "}));
  EXPECT_EQ(bytesOf("Z02"), crlf({" 0 "}));
  ASSERT_FALSE(cashMonthFileExists(book, ym("24", "05")));
  // 32 is how many account numbers are scanned; each readable balance file up to that number gets
  // a month file whose carry-over line holds its balance.
  newMonthSetup(book, ym("24", "05"), 32, problems);
  for (const char* name : {"G002405.D20", "G012405.D20", "G022405.D20"})
    EXPECT_EQ(bytesOf(name), crlf({"0501繰越,1,0"})) << name;
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(fileNames().size(), 7);  // the three balance files, three month files and the list
}

TEST_F(StartupTest, FirstRunWithoutAccountListWritesNothing) {
  EXPECT_FALSE(firstRunSetup(book, problems));
  EXPECT_EQ(fileNames(), QStringList{});
}

// An existing balance file is kept as it is; only the missing Z00 is written with zero.
TEST_F(StartupTest, FirstRunKeepsABalanceFileThatHoldsARealBalance) {
  writeLinesCrLf("口座名.dat", {"銀行"});
  writeLinesCrLf("Z01", {" 52000 "});
  firstRunSetup(book, problems);
  EXPECT_EQ(bytesOf("Z01"), crlf({" 52000 "}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 0 "}));
}

TEST_F(StartupTest, NewMonthCarriesANegativeBalanceInThePlainForm) {
  writeLinesCrLf("Z00", {"-2500 "});
  newMonthSetup(book, ym("24", "05"), 32, problems);
  // The padded "-2500 " becomes -2500 in the carry-over line.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,-2500"}));
}

TEST_F(StartupTest, NewMonthMakesFilesForEveryReadableBalanceFileUpTo32) {
  writeLinesCrLf("Z00", {" 1 "});
  // Which numbers get month files depends on the balance files found, not on the account list.
  writeLinesCrLf("Z07", {" 70 "});   // no longer in the account list, still carried
  writeLinesCrLf("Z32", {" 320 "});
  writeLinesCrLf("Z33", {" 330 "});  // beyond the scanned accounts
  writeBytes("Z05", QByteArray());    // empty: cannot be read
  newMonthSetup(book, ym("24", "05"), 32, problems);
  EXPECT_EQ(bytesOf("G072405.D20"), crlf({"0501繰越,1,70"}));
  EXPECT_EQ(bytesOf("G322405.D20"), crlf({"0501繰越,1,320"}));
  EXPECT_FALSE(exists("G332405.D20"));
  EXPECT_FALSE(exists("G052405.D20"));
}

TEST_F(StartupTest, AnExistingMonthFileOfAnotherAccountKeepsItsEntries) {
  writeLinesCrLf("Z00", {" 0 "});
  writeLinesCrLf("Z01", {" 500 "});
  // Written in lower case, it still counts as this month's file: its entries stay and no
  // upper-case copy is made.
  writeLinesCrLf("g012405.d20", {"0501繰越,1, 500", "0502x,3, 10"});
  newMonthSetup(book, ym("24", "05"), 32, problems);
  EXPECT_EQ(bytesOf("g012405.d20"), crlf({"0501繰越,1, 500", "0502x,3, 10"}));
  EXPECT_FALSE(exists("G012405.D20"));
}

TEST_F(StartupTest, AnUnreadableCashFileCountsAsPresentAndIsNotReplaced) {
  const QByteArray broken("0501\x85\x40,1,0\r\n", 12);
  writeBytes("G002405.d20", broken);
  // A cash file that cannot be decoded still counts as present, and newMonthSetup leaves its bytes
  // as they were.
  EXPECT_TRUE(cashMonthFileExists(book, ym("24", "05")));
  newMonthSetup(book, ym("24", "05"), 32, problems);  // even if it ran, the file stays
  EXPECT_EQ(bytesOf("G002405.d20"), broken);
}

TEST_F(StartupTest, ListsFromTheAccountListAndTheMenu) {
  writeLinesCrLf("口座名.dat", {"銀行", "カード,予備"});
  writeLinesCrLf("menuna.dat", {"収入,給料", "食費,", "雑費"});
  EXPECT_EQ(*readAccountNames(book), (QStringList{"銀行", "カード,予備"}));
  // Whole lines: a comma in a name must not shift the accounts after it.
  EXPECT_EQ(*readPartnerNames(book), (QStringList{"現金", "銀行", "カード,予備"}));
  // One menu line without a comma makes the whole category list unreadable; otherwise each entry
  // is the text before the comma.
  EXPECT_FALSE(readCategoryNames(book));  // a line without a comma
  writeLinesCrLf("menuna.dat", {"収入,給料", "食費,"});
  EXPECT_EQ(*readCategoryNames(book), (QStringList{"収入", "食費"}));
}

TEST_F(StartupTest, TaxRateFromTheFirstField) {
  EXPECT_FALSE(readTaxRate(book));
  writeBytes("shohizei.txt", QByteArray());
  // An empty file has no first field and gives none, while a file holding one empty line gives an
  // empty rate.
  EXPECT_FALSE(readTaxRate(book));
  writeLinesCrLf("shohizei.txt", {"8"});
  EXPECT_EQ(*readTaxRate(book), "8");
  writeLinesCrLf("shohizei.txt", {""});
  EXPECT_EQ(*readTaxRate(book), "");
}

TEST_F(StartupTest, TodayCaptionEndsWithTheWeekday) {
  setToday(2024, 5, 12);  // a Sunday
  // The caption is yy/MM/dd followed by the weekday in brackets.
  EXPECT_EQ(todayCaption(), "24/05/12 (日)");
  setToday(2024, 5, 18);
  EXPECT_EQ(todayCaption(), "24/05/18 (土)");
}

class MonthGridTest : public DataDirTest {};

TEST_F(MonthGridTest, RowsInReverseFileOrderWithRunningBalance) {
  // Categories 1 and 16 count as income, 3 and 15 as spending: 1000 − 198 = 802, then + 50 = 852,
  // then − 2000 = −1148.
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "0503パン,3, 198", "0504振替<銀行,16, 50",
                                 "0505振替>銀行,15, 2000"});
  const MonthGrid g = buildMonthGrid(book, "00", ym("24", "05"));
  ASSERT_EQ(g.kind, MonthGrid::Kind::Entries);
  ASSERT_EQ(g.rows.size(), 4);
  // Columns are day, product, spending, category, income and running balance; the file's last line
  // is row 0.
  EXPECT_EQ(g.rows[0], (GridRow{"05", "振替>銀行", "2000", "15", "", "-1148"}));
  EXPECT_EQ(g.rows[1], (GridRow{"04", "振替<銀行", "", "16", "50", "852"}));
  EXPECT_EQ(g.rows[2], (GridRow{"03", "パン", "198", "3", "", "802"}));
  EXPECT_EQ(g.rows[3], (GridRow{"01", "繰越", "", "1", "1000", "1000"}));
  EXPECT_DOUBLE_EQ(g.balance, -1148);
}

TEST_F(MonthGridTest, DaysAndCategoriesShowAsWrittenAndACellChangedByOneReaderLeavesTheNextGrid) {
  // Short digit texts, digits of other widths and forms, and texts that are not digits at all (a
  // field's spaces are not part of it).
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "05０９全角,03, 5", "059ﾁ半端,  3, 7", "05ab文字,x, 1", "0531月末,14, 2"});
  MonthGrid first = buildMonthGrid(book, "00", ym("24", "05"));
  ASSERT_EQ(first.kind, MonthGrid::Kind::Entries);
  ASSERT_EQ(first.rows.size(), 5);
  const QList<GridRow> expected{{"31", "月末", "2", "14", "", "985"},
                                {"ab", "文字", "1", "x", "", "987"},
                                {"9ﾁ", "半端", "7", "3", "", "988"},
                                {"０９", "全角", "5", "03", "", "995"},
                                {"01", "繰越", "", "1", "1000", "1000"}};
  EXPECT_EQ(first.rows, expected);
  // Texts changed in place by whoever holds a grid are theirs alone.
  for (GridRow& row : first.rows)
    for (QString& cell : row) cell.append(QLatin1Char('!'));
  first.rows[0][0][0] = QLatin1Char('X');
  EXPECT_EQ(buildMonthGrid(book, "00", ym("24", "05")).rows, expected);
}

TEST_F(MonthGridTest, MissingEmptyOrUnreadableFilesShowNoData) {
  // A missing file yields the single no-data row.
  EXPECT_EQ(buildMonthGrid(book, "00", ym("24", "05")).rows, QList<GridRow>{noDataRow()});
  writeBytes("G002405.d20", QByteArray());
  EXPECT_EQ(buildMonthGrid(book, "00", ym("24", "05")).kind, MonthGrid::Kind::NoData);
  // An account number that names no file gives no data as well.
  EXPECT_EQ(buildMonthGrid(book, "-1", ym("24", "05")).kind, MonthGrid::Kind::NoData);
}

TEST_F(MonthGridTest, AnUnreadableLinePartWayShowsTheRowsReadUnderAMarker) {
  // The second line has one field too many, so reading stops there: the marker comes first and the
  // carry-over read before it follows.
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0503パン,ケーキ,3, 198"});
  const MonthGrid g = buildMonthGrid(book, "00", ym("24", "05"));
  EXPECT_EQ(g.kind, MonthGrid::Kind::Partial);
  ASSERT_EQ(g.rows.size(), 2);
  EXPECT_EQ(g.rows[0], unreadableMarkerRow());
  EXPECT_EQ(g.rows[1], (GridRow{"01", "繰越", "", "1", "1000", "1000"}));
  // A partly read grid does not save its balance.
  EXPECT_FALSE(shouldSaveBalance(g, ym("24", "05")));

  // Bytes that are not CP932: nothing can be trusted, the marker alone says so.
  writeBytes("G002405.D20", QByteArray("\xff\xff", 2));
  // Only the marker row is left, with no data rows under it.
  const MonthGrid broken = buildMonthGrid(book, "00", ym("24", "05"));
  EXPECT_EQ(broken.kind, MonthGrid::Kind::Partial);
  EXPECT_EQ(broken.rows, QList<GridRow>{unreadableMarkerRow()});
}

TEST_F(MonthGridTest, BalanceIsSavedOnlyForAReadThisMonthWithEntries) {
  writeLinesCrLf("G002405.d20", {"0501繰越,1,10"});
  writeLinesCrLf("G002404.d20", {"0401繰越,1,10"});
  // May has entries and is treated as the current month; April is refused though its file is
  // readable, and account 01 has no May file.
  EXPECT_TRUE(shouldSaveBalance(buildMonthGrid(book, "00", ym("24", "05")), ym("24", "05")));
  EXPECT_FALSE(shouldSaveBalance(buildMonthGrid(book, "00", ym("24", "04")), ym("24", "04")));
  EXPECT_FALSE(shouldSaveBalance(buildMonthGrid(book, "01", ym("24", "05")), ym("24", "05")));  // no file
}

TEST_F(MonthGridTest, AccountSwitchCreatesAMissingBalanceFileWithZero) {
  ledger::Problems problems;
  // A missing balance file is created holding " 0 " and reads as 0; an existing one is read and
  // left as it was.
  EXPECT_DOUBLE_EQ(switchAccountBalance(book, "03", problems), 0);
  EXPECT_EQ(bytesOf("Z03"), crlf({" 0 "}));
  writeLinesCrLf("Z04", {"-2500 "});
  EXPECT_DOUBLE_EQ(switchAccountBalance(book, "04", problems), -2500);
  EXPECT_EQ(bytesOf("Z04"), crlf({"-2500 "}));
}

TEST_F(StartupTest, ADataFolderThatCannotBeUsedIsNamedWithItsReason) {
  writeBytes("plain.txt", "x");
  QDir(book.folder()).mkdir("book");
  const QString here = book.folder();
  struct Case {
    QString folder;
    QString expected;
  };
  // A missing path and a plain file each give a message naming the folder and the reason; an
  // existing folder gives an empty string.
  const QList<Case> cases = {
      {here + "/missing", QStringLiteral("データフォルダー「%1/missing」を開けません（フォルダーがありません）").arg(here)},
      {here + "/plain.txt",
       QStringLiteral("データフォルダー「%1/plain.txt」を開けません（フォルダーではなくファイルです）").arg(here)},
      {here + "/book", QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(dataFolderProblem(c.folder), c.expected) << c.folder.toStdString();
}

TEST_F(StartupTest, TheReadOnlyStartMessageGivesTheReasonAndWhatTheUserCanDo) {
  // The reason comes first, followed on a new line by the read-only notice.
  EXPECT_EQ(readOnlyStartMessage(QStringLiteral("このフォルダーに書き込めません（Permission denied）")),
            QStringLiteral("このフォルダーに書き込めません（Permission denied）\n"
                           "読み取り専用で開きます。帳簿を見ることはできますが、記帳・変更・削除・設定の保存はできません。"));
}

// Started from the desktop menu, the program opens ~/quilmo-data: made and seeded with a starter
// book when new, opened as it is afterwards.
TEST_F(StartupTest, TheDesktopEntrysBookIsMadeAndSeededOnceInTheHomeFolder) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray oldHome = qgetenv("HOME");
  // HOME points at a temporary folder so the default book is made there; the old value is put back
  // at the end.
  qputenv("HOME", home.path().toLocal8Bit());
  const QString folder = QDir(home.path()).filePath("quilmo-data");
  EXPECT_EQ(entry::defaultDataFolder(), folder);

  ledger::Problems problems;
  const QString cwd = QDir::currentPath();
  // An empty string means success, and preparing the book leaves the working directory unchanged.
  EXPECT_EQ(entry::prepareDefaultBook(problems), QString());
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(QDir::currentPath(), cwd);
  EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("口座名.dat")));
  EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("menuna.dat")));

  // The book is the user's now: a second start changes nothing in it.
  book = ledger::Book::at(folder);
  writeLinesCrLf("口座名.dat", {"わたしの銀行"});
  EXPECT_EQ(entry::prepareDefaultBook(problems), QString());
  EXPECT_EQ(bytesOf("口座名.dat"), crlf({"わたしの銀行"}));

  // A file where the folder should be is named in the refusal.
  QDir(folder).removeRecursively();
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_TRUE(entry::prepareDefaultBook(problems).contains(folder));
  qputenv("HOME", oldHome);
}
