// The period report: the whole text of both layouts, the range checks, what is left out, the
// problems of the category menu and of ledger files, and the report file.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "ledger/accounts.h"
#include "report/report_logic.h"
#include "report/reportbook.h"

// Readable texts in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The names of a folder's entries (files, folders, hidden ones), sorted.
QStringList entriesOf(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  // QStringList::sort is case-sensitive, so upper-case names come first: "QUILMO.TXT" sorts before
  // "folder".
  names.sort();
  return names;
}

QString joinedCrLf(const QStringList& lines) {
  // Every line, the last too, ends with CR LF; an empty list gives an empty text.
  QString text;
  for (const QString& l : lines) text += l + "\r\n";
  return text;
}

}  // namespace

TEST_F(ReportTest, FullLayoutAcrossAYearEndWithAMonthWithoutFiles) {
  writeBook();
  QStringList progress;
  // The progress callback runs once per month, in order, before that month is read.
  const ReportResult r = report::buildReport(book, yearEnd(), Layout::Full, [&](const ledger::YearMonth& month) {
    progress.append(report::progressText(month));
  });
  ASSERT_TRUE(r.built()) << r.error.toStdString();
  EXPECT_EQ(r.lines, kFullYearEnd);
  EXPECT_EQ(r.text(), joinedCrLf(kFullYearEnd));
  // November 2024 to February 2025 is four months, the month with no files counting too.
  EXPECT_EQ(r.months, 4);
  EXPECT_EQ(r.status, QString());
  EXPECT_EQ(r.warnings, QStringList());
  EXPECT_EQ(progress, (QStringList{"24/11処理中", "24/12処理中", "25/01処理中", "25/02処理中"}));
}

TEST_F(ReportTest, SubtotalLayoutAcrossAYearEndWithAMonthWithoutFiles) {
  writeBook();
  const ReportResult r = report::buildReport(book, yearEnd(), Layout::Subtotal);
  ASSERT_TRUE(r.built()) << r.error.toStdString();
  EXPECT_EQ(r.lines, kSubtotalYearEnd);
  EXPECT_EQ(r.text(), joinedCrLf(kSubtotalYearEnd));
  EXPECT_EQ(r.months, 4);
  EXPECT_EQ(r.status, QString());
}

TEST_F(ReportTest, YearsTypedWithTwoDigitsNameTheSameMonths) {
  writeBook();
  // Leading blanks are ignored and a two-digit year means 20xx, so " 24" and "2024", " 02" and "2"
  // name the same months.
  const Range twoDigits = report::rangeFromTexts(" 24", "11", "25", " 02");
  EXPECT_EQ(report::buildReport(book, twoDigits, Layout::Full).lines, kFullYearEnd);
  const Range typed = report::rangeFromTexts("2024", " 11", " 2025", "2");
  EXPECT_EQ(report::buildReport(book, typed, Layout::Full).lines, kFullYearEnd);
}

TEST_F(ReportTest, OneMonthInEachLayout) {
  // The carry-over line has category 1 like the salary, yet 収入 lists only the salary: carry-over
  // lines are left out.
  writeLinesCrLf("G002502.D20", {"0201繰越,1, 9000", "0203パン,2, 198", "0204給料,1,300000"});
  const ReportResult full = report::buildReport(book, Range{2025, 2, 2025, 2}, Layout::Full);
  // The full layout gives seventeen lines a month: a heading, fourteen categories, the expense
  // total without income, and an empty line.
  EXPECT_EQ(full.lines, (QStringList{
                            "【項　目　　小計】25年02月",
                            "【収入      300000】:04給料(300000)",
                            "【食費         198】:03パン(198)",
                            "【日用品雑貨費       0】:",
                            "【交際費と冠婚       0】:",
                            "【光熱費          0】:",
                            "【項目6          0】:",
                            "【項目7          0】:",
                            "【項目8          0】:",
                            "【項目9          0】:",
                            "【項目10         0】:",
                            "【項目11         0】:",
                            "【項目12         0】:",
                            "【項目13         0】:",
                            "【項目14         0】:",
                            "支出計 198",
                            "",
                        }));
  const ReportResult sub = report::buildReport(book, Range{2025, 2, 2025, 2}, Layout::Subtotal);
  // The subtotal heading carries the fixture's date; names are cut or padded with full-width
  // spaces to four characters, amounts right-aligned in nine columns.
  EXPECT_EQ(sub.lines, (QStringList{
                           "　　　各月項目毎集計表    作成日:2025-02-10      QUILMO",
                           "【項目　】 25年02月",
                           "【収入　　】   300000",
                           "【食費　　】      198",
                           "【日用品雑】        0",
                           "【交際費と】        0",
                           "【光熱費　】        0",
                           "【項目6　】        0",
                           "【項目7　】        0",
                           "【項目8　】        0",
                           "【項目9　】        0",
                           "【項目10】        0",
                           "【項目11】        0",
                           "【項目12】        0",
                           "【項目13】        0",
                           "【項目14】        0",
                           "支出の合計      198",
                       }));
}

TEST_F(ReportTest, TheSubtotalLayoutAsksForAShorterRangeAfterEightMonths) {
  struct Case {
    Range range;
    Layout layout;
    int months;
    QString status;
  };
  // 2014-01 to 2025-02 is 11 × 12 + 2 = 134 months; only the subtotal layout warns above eight
  // months.
  const Case cases[] = {
      {Range{2024, 5, 2024, 12}, Layout::Subtotal, 8, ""},
      {Range{2024, 5, 2025, 1}, Layout::Subtotal, 9, "範囲を少なくめに!"},
      {Range{2014, 1, 2025, 2}, Layout::Subtotal, 134, "範囲を少なくめに!"},
      {Range{2024, 5, 2025, 1}, Layout::Full, 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.months);
    const ReportResult r = report::buildReport(book, c.range, c.layout);
    ASSERT_TRUE(r.built());
    EXPECT_EQ(r.months, c.months);
    EXPECT_EQ(r.status, c.status);
    if (c.layout == Layout::Subtotal) {
      // The subtotal layout keeps seventeen lines and widens them by one column per month.
      EXPECT_EQ(r.lines.size(), 17);
      // " 24年05月" per month: seven characters, nine columns of a fixed-pitch font.
      EXPECT_EQ(r.lines.value(1).size(), 5 + 7 * c.months);
      EXPECT_EQ(r.lines.value(2).size(), 6 + 9 * c.months);
    } else {
      // The full layout repeats its seventeen lines for each month.
      EXPECT_EQ(r.lines.size(), 17 * c.months);
    }
  }
}

TEST_F(ReportTest, ARangeThatCannotBeTabulatedIsRefusedBeforeAnyFileIsRead) {
  writeBook();
  const Range refused[] = {
      Range{2025, 2, 2024, 11},  // first month after the last
      Range{2025, 3, 2025, 2},
      Range{2024, 13, 2025, 2},  // no month 13
      Range{2024, 0, 2025, 2},
      Range{2024, 11, 2025, 14},
      Range{-1, 11, 2025, 2},
      Range{2024, 11, 10000, 2},
  };
  for (int i = 0; i < int(std::size(refused)); ++i) {
    SCOPED_TRACE(i);
    bool anyProgress = false;
    const ReportResult r =
        report::buildReport(book, refused[i], Layout::Full, [&](const ledger::YearMonth&) { anyProgress = true; });
    EXPECT_EQ(r.outcome, ReportResult::Status::RangeRefused);
    EXPECT_EQ(r.status, "範囲指定が間違っています");
    EXPECT_TRUE(r.lines.isEmpty());
    EXPECT_EQ(r.months, 0);
    // No progress call shows that no month was read.
    EXPECT_FALSE(anyProgress);
  }
  // A year box holding no number reads as year 0: from January of year 0 on, a long range.
  const Range fromZero = report::rangeFromTexts("abc", "1", "0", "3");
  // "abc" reads as 0, as does the typed last year "0", so the range is January to March of year 0.
  EXPECT_EQ(fromZero.firstYear, 0);
  const ReportResult r = report::buildReport(book, fromZero, Layout::Subtotal);
  EXPECT_TRUE(r.built());
  // The year is shown with two digits, so year 0 prints as 00.
  EXPECT_EQ(r.lines.value(1), "【項目　】 00年01月 00年02月 00年03月");
}

TEST_F(ReportTest, ACategoryMenuThatCannotBeUsedIsReportedAndNoLedgerFileIsRead) {
  QStringList seventeen = reportMenu();
  // A seventeenth line goes past the sixteen allowed.
  seventeen.append("予備,");
  QStringList noComma = reportMenu();
  // Index 4 is the fifth line, counted from 1 in the message.
  noComma[4] = "光熱費";
  struct Case {
    QString name;
    std::optional<QStringList> menu;  // empty: no menu file
    QString error;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "menuna.dat がありません。集計できません"},
      {"no comma", noComma, "menuna.dat の 5 行目に「,」がありません。集計できません"},
      {"seventeen lines", seventeen, "menuna.dat の行が 17 行あります（16 行までです）。集計できません"},
  };
  writeBook();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // The menu file is removed and written anew for each case, so no case sees the last one's
    // file.
    QFile::remove(path("menuna.dat"));
    if (c.menu) writeLinesCrLf("menuna.dat", *c.menu);
    bool anyProgress = false;
    const ReportResult r =
        report::buildReport(book, yearEnd(), Layout::Full, [&](const ledger::YearMonth&) { anyProgress = true; });
    EXPECT_EQ(r.outcome, ReportResult::Status::MenuProblem);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.lines.isEmpty());
    // The menu is checked first; no month progress means no ledger file was read.
    EXPECT_FALSE(anyProgress);
  }
}

TEST_F(ReportTest, AShortMenuLeavesTheMissingNamesBlank) {
  writeLinesCrLf("menuna.dat", {"収入,給料", "食費,パン"});
  writeLinesCrLf("G002502.D20", {"0203本,4, 50"});
  const ReportResult r = report::buildReport(book, Range{2025, 2, 2025, 2}, Layout::Subtotal);
  ASSERT_TRUE(r.built());
  EXPECT_EQ(r.lines.value(2), "【収入　　】        0");
  // Categories past the two menu lines have blank names: category 4 shows four full-width spaces
  // with its 50.
  EXPECT_EQ(r.lines.value(5), "【　　　　】       50");
  EXPECT_EQ(r.lines.value(16), "支出の合計       50");
}

TEST_F(ReportTest, ALineThatCannotBePlacedEndsItsFileWithAWarningAndTheRestStillCounts) {
  // The third line has one field too many, so 米 2000 after it is left out and 食費 stays 198.
  writeLinesCrLf("G002502.D20", {"0201繰越,1, 9000", "0203パン,2, 198", "0204ケーキ,甘い,2, 400", "0205米,2, 2000"});
  writeLinesCrLf("G012502.D20", {"0203本,4, 50", "0204謎,20, 7", "0205米,2, 1000"});
  writeLinesCrLf("G022502.D20", {"0203本,4, 60", "3,2, 8", "0205米,2, 1000"});
  // A category 0 line and an empty line are skipped without a warning, and 灯油 30 after them still
  // counts.
  writeLinesCrLf("G032502.D20", {"0203本,4, 70", "0204ゼロ,0, 9", "", "0205灯油,5, 30"});
  // Bytes that are not CP932 keep the whole file out.
  writeBytes("G042502.D20", QByteArray("0203\x81\xff,4, 1\r\n"));  // not CP932
  const ReportResult r = report::buildReport(book, Range{2025, 2, 2025, 2}, Layout::Full);
  ASSERT_TRUE(r.built());
  EXPECT_EQ(r.lines.value(2), "【食費         198】:03パン(198)");
  EXPECT_EQ(r.lines.value(4), "【交際費と冠婚     180】:03本(50)03本(60)03本(70)");
  EXPECT_EQ(r.lines.value(5), "【光熱費         30】:05灯油(30)");
  // Worked total: 198 + (50 + 60 + 70) + 30 = 408.
  EXPECT_EQ(r.lines.value(15), "支出計 408");
  EXPECT_EQ(r.warnings,
            (QStringList{
                "G002502.D20 の 3 行目が読めません（項目数が合いません）。この行から後は集計に入れていません",
                "G012502.D20 の 2 行目の項目番号「20」は集計できません。この行から後は集計に入れていません",
                "G022502.D20 の 2 行目の日付が短すぎます。この行から後は集計に入れていません",
                "G042502.D20 にShift-JIS(CP932)でない文字があります（このファイルは集計に入れていません）",
            }));
}

TEST_F(ReportTest, SumsTooWideForTheirFieldLoseTheirLeadingCharacters) {
  // In the full layout an amount keeps at most its last eight characters, then is padded so name
  // and amount fill fourteen characters.
  writeLinesCrLf("G002502.D20", {"0203家,3, 123456789", "0204返金,4,-12345678", "0205税,5,-123456789"});
  const ReportResult full = report::buildReport(book, Range{2025, 2, 2025, 2}, Layout::Full);
  EXPECT_EQ(full.lines.value(3), "【日用品雑貨費23456789】:03家(123456789)");
  EXPECT_EQ(full.lines.value(4), "【交際費と冠婚12345678】:04返金(-12345678)");
  // −123456789 keeps "23456789" and, after the three-character 光熱費, gets three blanks.
  EXPECT_EQ(full.lines.value(5), "【光熱費   23456789】:05税(-123456789)");
  // The total is not cut: 123456789 − 12345678 − 123456789 = −12345678, written with thousands
  // separators.
  EXPECT_EQ(full.lines.value(15), "支出計 -12,345,678");
  const ReportResult sub = report::buildReport(book, Range{2025, 2, 2025, 2}, Layout::Subtotal);
  // Nine columns take 123456789 whole, but −123456789 loses its minus sign.
  EXPECT_EQ(sub.lines.value(4), "【日用品雑】123456789");
  EXPECT_EQ(sub.lines.value(5), "【交際費と】-12345678");
  EXPECT_EQ(sub.lines.value(6), "【光熱費　】123456789");
  EXPECT_EQ(sub.lines.value(16), "支出の合計-12345678");
}

TEST_F(ReportTest, QuotedFieldsAndBlankedAmountsReadAsTheLedgerDoes) {
  // A quoted field keeps its comma and its blanks; the unquoted fields have spaces around them.
  writeLinesCrLf("G002502.D20", {"\"0203パン, 焼きたて\",2,\" 150\"", "  0204米 ,  2 ,   2000  "});
  const ReportResult r = report::buildReport(book, Range{2025, 2, 2025, 2}, Layout::Full);
  // 150 + 2000 = 2150; the detail shows each amount as read, " 150" with its blank and "2000  "
  // with its trailing blanks.
  EXPECT_EQ(r.lines.value(2), "【食費        2150】:03パン, 焼きたて( 150)04米 (2000  )");
  EXPECT_EQ(r.warnings, QStringList());
}

// ---- The report file ----------------------------------------------------------------------

class ReportFileTest : public ReportTest {
 protected:
  // The fault hook and read-only mode outlast a test, so they are reset here even after a failed
  // assert.
  void TearDown() override {
    ledger::setFaultHook(nullptr);
    ledger::setReadOnly(book, false);
    ReportTest::TearDown();
  }
};

TEST_F(ReportFileTest, TheFileHoldsTheTextInCp932WithCrLfAndEndsWithAnEmptyLine) {
  writeBook();
  const ReportResult r = report::buildReport(book, yearEnd(), Layout::Subtotal);
  // What the window holds: its lines ended by "\n".
  QString shown = r.lines.join("\n") + "\n";
  // The text's line ends become CR LF, and one more CR LF follows, so the file ends with an empty
  // line.
  ASSERT_TRUE(report::writeReportFile(book, "QUILMO.TXT", shown).ok);
  EXPECT_EQ(bytesOf("QUILMO.TXT"), crlf(kSubtotalYearEnd + QStringList{""}));
  // The command line hands the text with CR LF: the same file.
  ASSERT_TRUE(report::writeReportFile(book, "QUILMO.TXT", r.text()).ok);
  EXPECT_EQ(bytesOf("QUILMO.TXT"), crlf(kSubtotalYearEnd + QStringList{""}));
}

TEST_F(ReportFileTest, LineEndsOfEveryKindBecomeCrLf) {
  struct Case {
    QString text;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"", "\r\n"},
      {"a", "a\r\n"},
      {"a\nb\n", "a\r\nb\r\n\r\n"},
      {"a\r\nb\rc\n\n", "a\r\nb\r\nc\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ASSERT_TRUE(report::writeReportFile(book, "out.txt", c.text).ok);
    EXPECT_EQ(bytesOf("out.txt"), c.bytes);
  }
}

TEST_F(ReportFileTest, WritingTwiceLeavesOnlyTheSecondReportAndAnExistingNameInAnyCaseIsReplaced) {
  // An existing lower-case file holds a longer old report.
  writeBytes("quilmo.txt", "old report, much longer than the new one\r\n");
  ASSERT_TRUE(report::writeReportFile(book, "QUILMO.TXT", "一回目\n").ok);
  ASSERT_TRUE(report::writeReportFile(book, "QUILMO.TXT", "二回目\n").ok);
  // The old file keeps its lower-case name and only the second, shorter report is left, with
  // nothing of the old text.
  EXPECT_EQ(bytesOf("quilmo.txt"), crlf({"二回目", ""}));
  EXPECT_EQ(fileNames(), (QStringList{"menuna.dat", "quilmo.txt"}));
}

TEST_F(ReportFileTest, AFullPathOrASubfolderIsWrittenThere) {
  ASSERT_TRUE(QDir(book.folder()).mkdir("out"));
  // A relative name is taken from the book's folder.
  ASSERT_TRUE(report::writeReportFile(book, "out/r.txt", "収入\n").ok);
  EXPECT_EQ(bytesOf("out/r.txt"), crlf({"収入", ""}));
  const QString full = path("out/full.txt");
  ASSERT_TRUE(report::writeReportFile(book, full, "x\n").ok);
  EXPECT_EQ(bytesOf("out/full.txt"), crlf({"x", ""}));
  // Only the two reports are in the folder, with no other file left behind.
  EXPECT_EQ(entriesOf(path("out")), (QStringList{"full.txt", "r.txt"}));
}

TEST_F(ReportFileTest, AFileThatCannotBeWrittenIsReportedByNameAndReasonAndAnOldFileStaysWhole) {
  const QByteArray before = "the report of last month\r\n";
  writeBytes("QUILMO.TXT", before);
  ASSERT_TRUE(QDir(book.folder()).mkdir("folder"));
  writeBytes("plain", "a file, not a folder");
  struct Case {
    QString name;
    QString error;
  };
  // Blank names are refused; other refusals give the name and the system's reason; data file names
  // are refused in any case and behind "./".
  const Case cases[] = {
      {"", "出力ファイル名が空です。ファイル名を入れてください"},
      {"   ", "出力ファイル名が空です。ファイル名を入れてください"},
      {"folder", "folder に書き込めませんでした（同じ名前のフォルダーがあります: Is a directory）"},
      {"nowhere/r.txt", "nowhere/r.txt に書き込めませんでした（そのフォルダーがありません: No such file or directory）"},
      {"plain/r.txt", "plain/r.txt に書き込めませんでした（そのフォルダーがありません: Not a directory）"},
      {"folder/", "folder/ に書き込めませんでした（ファイル名がありません）"},
      {"menuna.dat", "menuna.dat は家計簿のデータファイルの名前です。別の名前にしてください"},
      {"g002502.D20", "g002502.D20 は家計簿のデータファイルの名前です。別の名前にしてください"},
      {"./Z00", "./Z00 は家計簿のデータファイルの名前です。別の名前にしてください"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const ledger::WriteResult w = report::writeReportFile(book, c.name, "新しい集計\n");
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.error, c.error);
  }
  // No refused write touched an existing file or left a new entry.
  EXPECT_EQ(bytesOf("QUILMO.TXT"), before);
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(reportMenu()));
  EXPECT_EQ(entriesOf(path(".")), (QStringList{"QUILMO.TXT", "folder", "menuna.dat", "plain"}));
}

TEST_F(ReportFileTest, AFullDiskLeavesTheOldFileWhole) {
  const QByteArray before = "the report of last month\r\n";
  writeBytes("QUILMO.TXT", before);
  ASSERT_TRUE(QDir(book.folder()).mkdir("out"));
  writeBytes("out/r.txt", before);
  // Each write step fails in turn, and each failure is reported the same way, as a full disk.
  for (ledger::WriteStep failing : {ledger::WriteStep::Write, ledger::WriteStep::Flush, ledger::WriteStep::Rename}) {
    SCOPED_TRACE(int(failing));
    // The hook fails only the chosen step.
    ledger::setFaultHook([failing](ledger::WriteStep step, const QString&) { return step != failing; });
    for (const QString name : {"QUILMO.TXT", "out/r.txt"}) {
      const ledger::WriteResult w = report::writeReportFile(book, name, "新しい集計\n");
      EXPECT_FALSE(w.ok);
      EXPECT_EQ(w.error, name + " に書き込めませんでした（ディスクの空きがありません: No space left on device）");
    }
    EXPECT_EQ(bytesOf("QUILMO.TXT"), before);
    EXPECT_EQ(bytesOf("out/r.txt"), before);
    // No partial or extra file is left in either folder.
    EXPECT_EQ(entriesOf(path("out")), QStringList{"r.txt"});
    EXPECT_EQ(entriesOf(path(".")), (QStringList{"QUILMO.TXT", "menuna.dat", "out"}));
  }
}

TEST_F(ReportFileTest, ReadOnlyModeRefusesTheDataFolderOnly) {
  // Read-only refuses the book's folder itself but, as the second write shows, not a subfolder of
  // it.
  ledger::setReadOnly(book, true);
  const ledger::WriteResult w = report::writeReportFile(book, "QUILMO.TXT", "x\n");
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.error, ledger::kReadOnlyMessage);
  EXPECT_FALSE(exists("QUILMO.TXT"));
  ASSERT_TRUE(QDir(book.folder()).mkdir("elsewhere"));
  EXPECT_TRUE(report::writeReportFile(book, "elsewhere/QUILMO.TXT", "x\n").ok);
  EXPECT_EQ(bytesOf("elsewhere/QUILMO.TXT"), "x\r\n\r\n");
}

TEST_F(ReportFileTest, CharactersThatCp932CannotHoldAreNamedBeforeAnythingIsWritten) {
  const QByteArray before = "the report of last month\r\n";
  writeBytes("QUILMO.TXT", before);
  // The check runs before writing and names the line and the character.
  const ledger::WriteResult w = report::writeReportFile(book, "QUILMO.TXT", "【食費】\n外食 🍣 寿司\n");
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.error,
            "QUILMO.TXT に書き出せません。2 行目の「🍣」は Shift-JIS(CP932) にない文字です。"
            "直してからもう一度出力してください");
  EXPECT_EQ(bytesOf("QUILMO.TXT"), before);
  // An empty string means CP932 can hold the whole text.
  EXPECT_EQ(report::reportTextProblem("a\nb\n"), QString());
  // Look-alikes that Linux input gives for CP932 characters are written as those characters.
  ASSERT_TRUE(report::writeReportFile(book, "QUILMO.TXT", "1〜2\n").ok);
  // The look-alike is written as its CP932 code, followed by the two CR LF pairs.
  EXPECT_EQ(bytesOf("QUILMO.TXT"), QByteArray("1\x81\x60" "2\r\n\r\n"));
}

// ---- The window's lists and boxes -------------------------------------------------------------

TEST(ReportBoxes, MonthAndYearItemsAndTheFontSize) {
  // Every month item starts with a blank, " 10" to " 12" too.
  EXPECT_EQ(report::monthItems(),
            (QStringList{" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", " 10", " 11", " 12"}));
  // Eleven years, newest first, from the given date's year back ten years.
  EXPECT_EQ(report::yearItems(QDate(2025, 2, 10)), (QStringList{" 2025", " 2024", " 2023", " 2022", " 2021", " 2020",
                                                                  " 2019", " 2018", " 2017", " 2016", " 2015"}));
  struct Case {
    QString text;
    std::optional<double> size;
  };
  // From 1 to 144 is allowed, with a fraction or a "pt" after it; 0.5, exponents, signs below 1,
  // letters and empty text give no size.
  const Case cases[] = {{"9", 9.0},       {" 12", 12.0}, {"10.5", 10.5}, {"1", 1.0},          {"144", 144.0},
                        {"9pt", 9.0},     {"0", {}},     {"-9", {}},     {"145", {}},          {"", {}},
                        {"abc", {}},      {"0.5", {}},   {"1e3", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(report::fontSizeFrom(c.text), c.size);
  }
}

// ---- Speed --------------------------------------------------------------------------------------

TEST_F(ReportTest, ATenYearBookOfThirtyThousandEntriesIsReportedQuickly) {
  writeTenYearBook();
  for (Layout layout : {Layout::Full, Layout::Subtotal}) {
    QElapsedTimer timer;
    timer.start();
    const ReportResult r = report::buildReport(book, Range{2015, 1, 2024, 12}, layout);
    const qint64 ms = timer.elapsed();
    ASSERT_TRUE(r.built());
    EXPECT_EQ(r.months, 120);
    EXPECT_EQ(r.warnings, QStringList());
    // Every month's income: 6 accounts × 3 income lines (e = 0, 14, 28: 100 + 114 + 128).
    if (layout == Layout::Subtotal) EXPECT_EQ(r.lines.value(2).right(9), "     2052");
    // The time is printed for reading only; the check is the limit below.
    std::printf("    %s report of 120 months, 30,240 entries: %lld ms\n", layout == Layout::Full ? "全部" : "小計",
                static_cast<long long>(ms));
    // Well under a second in an optimised build; the sanitizer build runs many times slower.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(ms, 30000);
#else
    // Three seconds for the 120-month book in a build without the sanitizer.
    EXPECT_LT(ms, 3000);
#endif
  }
}
