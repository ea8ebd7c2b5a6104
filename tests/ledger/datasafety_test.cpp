// Faults that lost or corrupted records: a full disk, a last line without its line end, a month
// that does not read completely, a roll-forward that rewrote what it could not read, leftovers
// of interrupted writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/ledgerops.h"
#include "ledger/rollforward.h"

using namespace ledger;

class DataSafetyTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    allowWritesOutsideOperations();
  }
  void TearDown() override {
    setFaultHook(nullptr);
    DataDirTest::TearDown();
  }
  Problems problems;
};

// --- a write that fails part-way -------------------------------------------------------------

TEST_F(DataSafetyTest, AWriteThatFailsPartWayKeepsTheOldFileAndRemovesTheTemporaryOne) {
  const QByteArray before = crlf({"0501繰越,1,1000", "0503パン,3, 198", "0504米,3, 2000"});
  writeBytes("G002405.d20", before);
  for (WriteStep failing : {WriteStep::Write, WriteStep::Flush, WriteStep::Rename}) {
    SCOPED_TRACE(int(failing));
    setFaultHook([failing](WriteStep step, const QString&) { return step != failing; });
    const WriteResult w = writeLines(book, "G002405.d20", {"0501繰越,1,1000", "0503パン,3, 198", "0505卵,3, 100"});
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.error.contains("G002405.d20")) << w.error.toStdString();
    EXPECT_TRUE(w.error.contains("ディスクの空きがありません")) << w.error.toStdString();
    EXPECT_EQ(bytesOf("G002405.d20"), before);
    EXPECT_EQ(QDir(book.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"G002405.d20"});
  }
  setFaultHook(nullptr);
  EXPECT_TRUE(writeLines(book, "G002405.d20", {"0501繰越,1,7"}).ok);
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,7"}));
}

TEST_F(DataSafetyTest, AFailedAppendKeepsTheOldFile) {
  const QByteArray before = crlf({"0501繰越,1,1000"});
  writeBytes("G002405.d20", before);
  setFaultHook([](WriteStep step, const QString&) { return step != WriteStep::Write; });
  EXPECT_FALSE(appendLines(book, "G002405.d20", {"0503パン,3, 198"}).ok);
  EXPECT_EQ(bytesOf("G002405.d20"), before);
}

// A real full file system: a tiny tmpfs, where the system lets this test mount one.
TEST_F(DataSafetyTest, OnARealFullDiskTheMonthFileStaysWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  QTemporaryDir mountPoint;
  ASSERT_TRUE(mountPoint.isValid());
  const QString dir = mountPoint.path();
  if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", dir}) != 0)
    GTEST_SKIP() << "this system does not allow mounting a tmpfs here";
  struct Unmount {
    QString dir;
    ~Unmount() { QProcess::execute("umount", {dir}); }
  } unmount{dir};
  // The test's book is the one on the small file system.
  book = ledger::Book::at(dir);
  allowWritesOutsideOperations();
  const QByteArray before = crlf({"0501繰越,1,1000", "0503パン,3, 198"});
  writeBytes("G002405.d20", before);
  // Fill the rest of the file system.
  {
    QFile filler(path("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'x');
    while (filler.write(block) == block.size()) {
    }
  }
  QStringList lines{"0501繰越,1,1000", "0503パン,3, 198"};
  for (int i = 0; i < 200; ++i) lines.append(QStringLiteral("0510米と卵,3, %1").arg(i));
  const WriteResult w = writeLines(book, "G002405.d20", lines);
  EXPECT_FALSE(w.ok);
  EXPECT_TRUE(w.error.contains("G002405.d20")) << w.error.toStdString();
  EXPECT_EQ(bytesOf("G002405.d20"), before);
  QStringList left = QDir(book.folder()).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, (QStringList{"G002405.d20", "filler"}));
}

// --- appending after a last line without its line end ----------------------------------------

TEST_F(DataSafetyTest, AnAppendEndsALastLineThatHasNoLineEnd) {
  QByteArray bytes = crlf({"0501繰越,1,1000"});
  QByteArray last;
  ASSERT_TRUE(encodeCp932(QStringLiteral("0505卵,2, 100"), &last));
  writeBytes("G002405.d20", bytes + last);
  ASSERT_TRUE(appendLines(book, "G002405.d20", {"0510米,2, 50"}).ok);
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,1000", "0505卵,2, 100", "0510米,2, 50"}));
}

TEST_F(DataSafetyTest, AnEntryAfterALastLineWithoutLineEndKeepsTheBalance) {
  QByteArray last;
  ASSERT_TRUE(encodeCp932(QStringLiteral("0505卵,2, 100"), &last));
  writeBytes("G002405.d20", crlf({"0501繰越,1,1000"}) + last);
  ASSERT_TRUE(postLines(book, {{"00", ym("24", "05"), "0510米,2, 50"}}, problems)) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,1000", "0505卵,2, 100", "0510米,2, 50"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 850 "}));
}

// --- a month that does not read completely ----------------------------------------------------

TEST_F(DataSafetyTest, AnEntryIntoAMonthThatDoesNotReadIsRefusedNamingFileAndLine) {
  setToday(2024, 6, 1);
  const QByteArray may = crlf({"0501繰越,1,1000", "0503パン,ケーキ,3, 100"});
  writeBytes("G002405.d20", may);
  writeLinesCrLf("G002406.d20", {"0601繰越,1, 900"});
  writeLinesCrLf("Z00", {" 900 "});
  EXPECT_FALSE(postLines(book, {{"00", ym("24", "05"), "0510米,3, 50"}}, problems));
  EXPECT_TRUE(problems.text().contains("G002405.d20")) << problems.text().toStdString();
  EXPECT_TRUE(problems.text().contains("2 行目")) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G002405.d20"), may);
  EXPECT_EQ(bytesOf("G002406.d20"), crlf({"0601繰越,1, 900"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 900 "}));
}

TEST_F(DataSafetyTest, UnreadableLinesAreFoundEvenWhenTheFieldCountIsAMultipleOfThree) {
  // Four fields, then two: nine fields in all, yet neither line is one record.
  EXPECT_EQ(unreadableLineProblem("G002404.d20", "0401繰越,1,0\r\n0411パン,ケーキ,3, 50\r\n0412x,3\r\n"),
            "G002404.d20 の 2 行目が読めません（項目数が合いません）");
  EXPECT_EQ(unreadableLineProblem("G002404.d20", "0401繰越,1,0\r\n\r\n\"0402a,b\",3, 5\r\n"), QString());
  // A quote that is never closed runs over the line end.
  EXPECT_FALSE(unreadableLineProblem("G002404.d20", "0401繰越,1,0\r\n\"0402a,3, 5\r\n0403b,3, 1\r\n").isEmpty());
  // In the last line it reads as three fields, but it would swallow any line appended after it.
  EXPECT_EQ(unreadableLineProblem("G002404.d20", "0401繰越,1,0\r\n0402a,3,\" 5\r\n"),
            "G002404.d20 の 2 行目が読めません（引用符が閉じていません）");
}

// The writers take a month's entries from the same pass that checks its lines: for every text that
// reads whole they are the entries reading the text as one gives, field for field.
TEST_F(DataSafetyTest, TheCheckedEntriesOfATextThatReadsWholeAreThoseOfTheWholeText) {
  const char* texts[] = {
      "0401繰越,1,0\r\n0411パン,3, 50\r\n",
      "0401繰越,1,0\r\n\r\n\"0402a,b\",3, 5\r\n",
      "0401繰越,1, 1000\n  0402 米 , 3 ,  2000  \r0403\"x\"\"y\",\" 16\", -5",
      "   \r\n0405給料,1, 250000\r\n\t\r\n0406b,\"3\",\"1,000\"\r\n\r\n",
      "",
  };
  for (const char* t : texts) {
    const QString text = QString::fromUtf8(t);
    QList<LedgerLineView> entries = {LedgerLineView{u"x", u"y", u"z"}};
    ASSERT_EQ(checkedEntries("G002404.d20", text, &entries), QString()) << t;
    const LedgerRead whole = entriesFromText(text);
    ASSERT_TRUE(whole.complete) << t;
    ASSERT_EQ(entries.size(), whole.entries.size()) << t;
    for (qsizetype i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].f1, whole.entries[i].f1) << t;
      EXPECT_EQ(entries[i].f2, whole.entries[i].f2) << t;
      EXPECT_EQ(entries[i].f3, whole.entries[i].f3) << t;
    }
  }
  // A text that does not read gives its problem and leaves the entries as they were.
  QList<LedgerLineView> entries = {LedgerLineView{u"x", u"y", u"z"}};
  EXPECT_EQ(checkedEntries("G002404.d20", QString::fromUtf8("0401繰越,1,0\r\n0412x,3\r\n"), &entries),
            "G002404.d20 の 2 行目が読めません（項目数が合いません）");
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].f1, u"x");
}

// Found by fuzzing: the roll-forward appended a carry-over line after such a last line, and the
// appended line became part of the open quoted field.
TEST_F(DataSafetyTest, TheRollForwardLeavesAMonthWhoseLastLineOpensAQuote) {
  setToday(2024, 6, 1);
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000"});
  const QByteArray june = crlf({"0603x,3,\" 10"});
  writeBytes("G002406.d20", june);
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_TRUE(problems.text().startsWith("G002406.d20 の 1 行目が読めません（引用符が閉じていません）"))
      << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G002406.d20"), june);
}

// --- the roll-forward ------------------------------------------------------------------------

TEST_F(DataSafetyTest, TheRollForwardChangesOnlyTheCarryOverAmount) {
  setToday(2024, 6, 1);
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "0502x,3, 100"});
  const QStringList june{"\"0603パン,ケーキ\",3, 198", "0601繰越,1, 5", "  0604米, 3,  2000", "0605y,3,1.50"};
  writeLinesCrLf("G002406.d20", june);
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G002406.d20"),
            crlf({"\"0603パン,ケーキ\",3, 198", "0601繰越,1, 900", "  0604米, 3,  2000", "0605y,3,1.50"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({"-1299.5 "}));
}

TEST_F(DataSafetyTest, TheRollForwardStopsBeforeAnUnreadableMonthAndLeavesTheRest) {
  setToday(2024, 8, 1);
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "0502x,3, 100"});
  // June has lines of four and two fields: nine fields, but not three records.
  const QByteArray june = crlf({"0601繰越,1,0", "0611パン,ケーキ,3, 50", "0612x,3"});
  writeBytes("G002406.d20", june);
  const QByteArray july = crlf({"0701繰越,1, 333"});
  writeBytes("G002407.d20", july);
  writeLinesCrLf("Z00", {" 333 "});
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_EQ(bytesOf("G002406.d20"), june);
  EXPECT_EQ(bytesOf("G002407.d20"), july);
  EXPECT_FALSE(exists("G002408.d20"));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 333 "}));
  ASSERT_EQ(problems.messages.size(), 1);
  EXPECT_TRUE(problems.text().contains("G002406.d20")) << problems.text().toStdString();
}

TEST_F(DataSafetyTest, TheRollForwardFromAnUnreadableStartMonthChangesNothing) {
  setToday(2024, 6, 1);
  const QByteArray may = crlf({"0501繰越,1,1000", "0503パン,ケーキ,3, 100"});
  writeBytes("G002405.d20", may);
  const QByteArray june = crlf({"0601繰越,1, 700"});
  writeBytes("G002406.d20", june);
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_EQ(bytesOf("G002405.d20"), may);
  EXPECT_EQ(bytesOf("G002406.d20"), june);
  EXPECT_FALSE(exists("Z00"));
  ASSERT_EQ(problems.messages.size(), 1);
  EXPECT_TRUE(problems.text().contains("G002405.d20")) << problems.text().toStdString();
}

TEST_F(DataSafetyTest, AMonthThatCannotBeRewrittenStillCountsInTheBalance) {
  setToday(2024, 7, 1);
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "0502y,3, 200"});
  writeLinesCrLf("G002406.d20", {"0601繰越,1,1000", "0602x,3, 300"});
  setFaultHook([](WriteStep step, const QString& file) {
    return !(step == WriteStep::Write && file.compare("G002406.d20", Qt::CaseInsensitive) == 0);
  });
  rollForward(book, "00", ym("24", "05"), problems);
  EXPECT_TRUE(problems.text().contains("G002406.d20"));
  EXPECT_EQ(bytesOf("G002406.d20"), crlf({"0601繰越,1,1000", "0602x,3, 300"}));
  // June's entries count with the balance carried into it (800 - 300), not with its stale line.
  EXPECT_EQ(bytesOf("G002407.d20"), crlf({"0701繰越,1, 500"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 500 "}));
}

// --- posting a set of lines ------------------------------------------------------------------

TEST_F(DataSafetyTest, ATransferPairIsWrittenWholeBeforeEitherRollForward) {
  setToday(2024, 7, 1);
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000"});
  writeLinesCrLf("G012405.d20", {"0501繰越,1,0"});
  QStringList order;
  setFaultHook([&order](WriteStep step, const QString& file) {
    if (step == WriteStep::Rename) order.append(file);
    return true;
  });
  ASSERT_TRUE(postLines(book, {{"00", ym("24", "05"), "0510振替>銀行,15, 300"}, {"01", ym("24", "05"), "0510振替<現金,16, 300"}},
                        problems))
      << problems.text().toStdString();
  ASSERT_GE(order.size(), 2);
  QStringList firstTwo = order.mid(0, 2);
  firstTwo.sort(Qt::CaseInsensitive);
  EXPECT_EQ(firstTwo, (QStringList{"G002405.d20", "G012405.d20"}));
  EXPECT_EQ(bytesOf("G002407.d20"), crlf({"0701繰越,1, 700"}));
  EXPECT_EQ(bytesOf("G012407.d20"), crlf({"0701繰越,1, 300"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 700 "}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 300 "}));
}

TEST_F(DataSafetyTest, WhenTheSecondHalfOfAPairCannotBeWrittenTheFirstIsTakenBack) {
  const QByteArray cash = crlf({"0501繰越,1,1000"});
  writeBytes("G002405.d20", cash);
  setFaultHook([](WriteStep step, const QString& file) {
    return !(step == WriteStep::Flush && file.startsWith("G01", Qt::CaseInsensitive));
  });
  EXPECT_FALSE(postLines(book, {{"00", ym("24", "05"), "0510振替>銀行,15, 300"}, {"01", ym("24", "05"), "0510振替<現金,16, 300"}},
                         problems));
  EXPECT_EQ(bytesOf("G002405.d20"), cash);
  EXPECT_FALSE(exists("G012405.d20"));
  EXPECT_FALSE(exists("G012405.D20"));
  EXPECT_FALSE(exists("Z00"));
  EXPECT_TRUE(problems.text().contains("G012405")) << problems.text().toStdString();
}

TEST_F(DataSafetyTest, PostingRefusesAccountsThatAreNotAMonthFileName) {
  EXPECT_FALSE(postLines(book, {{"0", ym("24", "05"), "0510x,3, 1"}}, problems));
  EXPECT_FALSE(postLines(book, {{"../", ym("24", "05"), "0510x,3, 1"}}, problems));
  EXPECT_EQ(fileNames(), QStringList{});
}

// --- leftovers of interrupted writes ---------------------------------------------------------

TEST_F(DataSafetyTest, StartUpRemovesOnlyTheStoresOwnLeftovers) {
  for (const char* name : {"G012212.D20.AbC123", "Z00.x9Qz2K", ".G002405.d20.quilmo-a1B2c3", "G002405.d20",
                           "Z00.backup", "notes.txt.AbC123", "G012212.D20.AbC12", "memo.txt"})
    writeBytes(name, "x");
  const QStringList removed = removeLeftoverTemporaries(book);
  QStringList sorted = removed;
  sorted.sort();
  EXPECT_EQ(sorted, (QStringList{".G002405.d20.quilmo-a1B2c3", "G012212.D20.AbC123", "Z00.x9Qz2K"}));
  QStringList left = QDir(book.folder()).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, (QStringList{"G002405.d20", "G012212.D20.AbC12", "Z00.backup", "memo.txt", "notes.txt.AbC123"}));
}

// --- lines into several months of one account ---------------------------------------------------

// postLines writes each month file once, with the carry-over the roll-forward would give it; the
// folder it leaves must be the one that appending the lines and then rolling forward leaves.
struct SeveralMonthsCase {
  const char* name;
  QMap<QString, QStringList> files;  // the book before
  QList<NewLine> lines;
};

class SeveralMonthsTest : public DataSafetyTest, public ::testing::WithParamInterface<SeveralMonthsCase> {};

TEST_P(SeveralMonthsTest, LeavesWhatAppendingThenRollingForwardLeaves) {
  const SeveralMonthsCase& c = GetParam();
  QTemporaryDir otherDir;
  ASSERT_TRUE(otherDir.isValid());
  const Book reference = Book::at(otherDir.path());
  for (auto it = c.files.cbegin(); it != c.files.cend(); ++it) {
    writeLinesCrLf(it.key(), it.value());
    QFile f(reference.filePath(it.key()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(crlf(it.value()));
  }
  // The reference: each month's lines appended, then each account rolled forward from its
  // earliest month, as postLines did before it settled the carry-overs itself. The months are
  // appended latest first, so that a month file created takes its carry-over from the book as it
  // was before, as postLines takes it.
  QMap<QString, YearMonth> earliest;  // account -> its earliest month
  QMap<QString, QList<NewLine>> byMonth;
  for (const NewLine& l : c.lines) {
    byMonth[l.account + QString::number(l.month.index())].append(l);
    if (!earliest.contains(l.account) || l.month < earliest[l.account]) earliest[l.account] = l.month;
  }
  Problems expectedProblems;
  const QStringList keys = byMonth.keys();
  for (auto k = keys.crbegin(); k != keys.crend(); ++k) {
    const QList<NewLine>& month = byMonth[*k];
    QStringList texts;
    for (const NewLine& l : month) texts.append(l.line);
    ASSERT_TRUE(appendToMonth(reference, month[0].account, month[0].month, texts, expectedProblems));
  }
  for (auto it = earliest.cbegin(); it != earliest.cend(); ++it)
    rollForward(reference, it.key(), it.value(), expectedProblems);

  QMap<QString, int> renames;
  setFaultHook([&](WriteStep step, const QString& name) {
    if (step == WriteStep::Rename) ++renames[name.toUpper()];
    return true;
  });
  ASSERT_TRUE(postLines(book, c.lines, problems)) << problems.text().toStdString();
  setFaultHook(nullptr);
  EXPECT_EQ(problems.messages, expectedProblems.messages);

  QStringList names = QDir(book.folder()).entryList(QDir::Files);
  EXPECT_EQ(names, QDir(reference.folder()).entryList(QDir::Files));
  for (const QString& n : names) {
    QFile f(reference.filePath(n));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytesOf(n), f.readAll()) << n.toStdString();
  }
  // Each month file is written once ("file.tmp" once per account rolled forward).
  for (auto it = renames.cbegin(); it != renames.cend(); ++it)
    if (it.key().startsWith('G')) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    PostLines, SeveralMonthsTest,
    ::testing::Values(
        SeveralMonthsCase{"every_month_there",
                          {{"G002401.d20", {"0101繰越,1,1000", "0105パン,2, 100"}},
                           {"G002402.d20", {"0201繰越,1, 900", "0210米,2, 300"}},
                           {"G002403.d20", {"0301繰越,1, 600"}},
                           {"G002404.d20", {"0401繰越,1, 600", "0420給料,1, 5000"}},
                           {"G002405.d20", {"0501繰越,1, 5600"}},
                           {"G012402.d20", {"0201繰越,1,0"}},
                           {"Z00", {" 5600 "}}},
                          {{"00", ym("24", "01"), "0107卵,2, 50"}, {"00", ym("24", "03"), "0303牛乳,2, 150"},
                           {"00", ym("24", "03"), "0309収入,1, 20"}, {"00", ym("24", "05"), "0502パン,2, 100"},
                           {"00", ym("24", "02"), "0211振替>銀行,15, 500"}, {"01", ym("24", "02"), "0211振替<現金,16, 500"}}},
        // Months missing between and after the lines, a month without a carry-over line, a line
        // into a month after this one.
        SeveralMonthsCase{"months_missing_and_a_month_without_carry_over",
                          {{"G002401.d20", {"0101繰越,1,1000"}}, {"G002403.d20", {"0305パン,2, 100"}}},
                          {{"00", ym("24", "01"), "0107卵,2, 50"}, {"00", ym("24", "03"), "0303牛乳,2, 150"},
                           {"00", ym("24", "04"), "0401米,2, 70"}, {"00", ym("24", "06"), "0601先の行,2, 10"}}},
        // A month between the lines that does not read: the roll-forward stops there.
        SeveralMonthsCase{"an_unreadable_month_between",
                          {{"G002401.d20", {"0101繰越,1,1000"}},
                           {"G002402.d20", {"0201繰越,1,1000", "0203パン,ケーキ,2, 100"}},
                           {"G002403.d20", {"0301繰越,1,1000"}}},
                          {{"00", ym("24", "01"), "0107卵,2, 50"}, {"00", ym("24", "03"), "0303牛乳,2, 150"}}}),
    [](const auto& info) { return std::string(info.param.name); });
