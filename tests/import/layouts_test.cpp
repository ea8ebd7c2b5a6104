// Statement layouts kept in the book (import/layouts.h): the layouts file's lines, reading a
// statement with the layout kept for its header (what the user names winning), and keeping a
// layout when the import is applied, inside the import's one undoable operation.
#include <QDir>

#include "backup/backup_logic.h"
#include "common/book.h"
#include "common/testsupport.h"
#include "import/import_logic.h"
#include "import/layouts.h"
#include "import/statementfiles.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace {

using statement::AmountSign;
using statement::Columns;
using statement::Direction;
using stmtfiles::u;

// A header no name of which the reader knows: its columns are found from the rows (date 1,
// description 2 (the leftmost text column), out 4, in 5).
const char kUnknownHeader[] =
    "処理日,店名,区分,支払,受取\r\n"
    "2024/05/03,コンビニ,カード,500,\r\n"
    "2024/05/07,キユウヨ,振込,,250000\r\n";
// A header the reader knows: 金額 is money both ways, positive for money in.
const char kSignedHeader[] =
    "日付,摘要,金額\r\n"
    "2024/05/03,コンビニ,500\r\n";
// No header row: the first record is a line.
const char kNoHeader[] =
    "2024/05/03,コンビニ,500\r\n"
    "2024/05/04,スーパー,800\r\n";

// Fields one to five are the date, description, out, in and amount columns, counted from 1, with
// empty meaning none. Field six is the sign, and the header fields follow. Here description 3
// picks 区分 rather than the 店名 the reader finds itself.
const QString kUnknownColumns = u("1\t3\t4\t5\t\t\t処理日\t店名\t区分\t支払\t受取");
// No columns and sign "out": a positive amount is a payment, which is AmountSign::Card in the line
// tests.
const QString kSignOut = u("\t\t\t\t\tout\t日付\t摘要\t金額");

// Keeps only the notes about a kept layout: those that mention an earlier choice or the layouts
// file. Other reader notes therefore do not disturb the comparisons.
QStringList keptNotes(const statement::Statement& st) {
  QStringList out;
  for (const QString& n : st.notes)
    if (n.contains(u("前に指定した")) || n.contains(importing::kLayoutsFile)) out << n;
  return out;
}

}  // namespace

TEST(ImportLayoutLines, ALayoutGoesOnOneLineAndReadsBackWhateverItsHeaderHolds) {
  const struct {
    const char* name;
    importing::KeptLayout kept;
    QString line;  // empty: not checked, only read back
  } cases[] = {
      {"columns of two money columns", {{u("処理日"), u("店名"), u("区分"), u("支払"), u("受取")}, {Columns{0, 2, 3, 4, -1}, {}}},
       kUnknownColumns},
      {"a sign only", {{u("日付"), u("摘要"), u("金額")}, {{}, AmountSign::Card}}, kSignOut},
      {"columns of one amount and a sign",
       {{u("A"), u("B"), u("C")}, {Columns{2, 0, -1, -1, 1}, AmountSign::Bank}},
       u("3\t1\t\t\t2\tin\tA\tB\tC")},
      {"commas and quotes stay as they are",
       {{u("利用日"), u("\"店名, 支店\""), u("金額")}, {{}, AmountSign::Card}},
       u("\t\t\t\t\tout\t利用日\t\"店名, 支店\"\t金額")},
      {"a tab, a line break, a percent sign and an empty field",
       {{u("日\t付"), u("摘\r\n要"), u("100%"), u("")}, {Columns{0, 1, -1, -1, 2}, {}}},
       u("1\t2\t\t\t3\t\t日%09付\t摘%0D%0A要\t100%25\t")},
      {"characters CP932 cannot hold, or holds as a look-alike",
       {{u("日付"), u("店名😀"), u("金額〜")}, {{}, AmountSign::Card}},
       u("\t\t\t\t\tout\t日付\t店名%F0%9F%98%80\t金額%E3%80%9C")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Columns stored 0-based come out counted from 1, and -1 comes out as an empty field. Card
    // comes out as "out" and Bank as "in".
    const QString line = importing::layoutLine(c.kept);
    if (!c.line.isEmpty()) EXPECT_EQ(line, c.line);
    // A layout must never break across lines of the file.
    EXPECT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')));
    QByteArray bytes;
    // Every line must be writable in CP932. Anything that cannot be written, such as the emoji or
    // the 〜 look-alike, is written as %XX of its UTF-8 bytes.
    EXPECT_TRUE(ledger::encodeCp932(line, &bytes));
    // Whatever the escaping, reading back gives the same header and layout.
    EXPECT_EQ(importing::parseLayoutLine(line), c.kept);
  }
}

TEST(ImportLayoutLines, LinesThatAreNoLayoutAreNotRead) {
  const char* const lines[] = {
      "",
      "メモ書き",
      "1\t2\t\t\t3\t",                          // no header field
      "1\t2\t\t\t3\t\t",                        // an empty header only
      "x\t2\t\t\t3\t\t日付\t摘要\t金額",        // a column that is no number
      "0\t2\t\t\t3\t\t日付\t摘要\t金額",        // columns count from 1
      "1\t\t\t\t3\t\t日付\t摘要\t金額",         // no description column
      "1\t2\t3\t\t3\t\t日付\t摘要\t金額",       // both kinds of amount column
      "1\t1\t\t\t3\t\t日付\t摘要\t金額",        // a column twice
      "1\t2\t\t\t\t\t日付\t摘要\t金額",         // no amount column
      "\t\t\t\t\tup\t日付\t摘要\t金額",         // a sign that is neither out nor in
      "\t\t\t\t\t\t日付\t摘要\t金額",           // nothing kept
      "\t\t\t\t\tout\t日付\t摘要\t金%2",        // a "%" without two digits
      "\t\t\t\t\tout\t日付\t摘要\t金%ZZ額",     // a "%" without hexadecimal digits
      "\t\t\t\t\tout\t日付\t摘要\t金%FF額",     // bytes that are not UTF-8
  };
  // A line that is not a whole, valid layout gives nothing, never a partial layout.
  for (const char* line : lines) EXPECT_EQ(importing::parseLayoutLine(u(line)), std::nullopt) << line;
}

TEST(ImportLayoutKeys, AHeaderRowIsAKeyALineOfDataIsNot) {
  const struct {
    const char* name;
    QByteArray bytes;
    std::optional<QStringList> key;
  } cases[] = {
      {"an unknown header", stmtfiles::cp932(kUnknownHeader), QStringList{u("処理日"), u("店名"), u("区分"), u("支払"), u("受取")}},
      {"a known header", stmtfiles::cp932(kSignedHeader), QStringList{u("日付"), u("摘要"), u("金額")}},
      {"fields are trimmed", stmtfiles::cp932(" 日付 ,摘要,金額\r\n2024/05/03,コンビニ,500\r\n"),
       QStringList{u("日付"), u("摘要"), u("金額")}},
      {"no header row", stmtfiles::cp932(kNoHeader), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The key is the header row's fields, trimmed. It exists whether or not the reader knows the
    // names, and there is none when the first record is data.
    EXPECT_EQ(importing::layoutKeyOf(statement::readStatement(c.bytes)), c.key);
  }
  // An OFX file has no header row.
  statement::Statement ofx;
  ofx.format = statement::Format::Ofx;
  ofx.header = {u("日付")};
  // OFX has no key, even when a header is set.
  EXPECT_EQ(importing::layoutKeyOf(ofx), std::nullopt);
}

// Today is 2024-05-15; the bank (01) has May.
class LayoutTest : public DataDirTest {
 protected:
  // The book has one account, 銀行 (01), a menu, and a May ledger that opens with a carry of 7000.
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("銀行")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
    writeLinesCrLf(QStringLiteral("G012405.d20"), {QStringLiteral("0501繰越,1, 7000")});
    writeLinesCrLf(QStringLiteral("Z01"), {QStringLiteral(" 7000 ")});
  }
  void TearDown() override {
    // Clears any fault hook, so that a test that stops early cannot leave failing writes for the
    // next one.
    ledger::setFaultHook({});
    DataDirTest::TearDown();
  }

  // The statement file, written outside the book's folder.
  QString statementFile(const char* text) {
    // Kept outside the book, so that snapshots and backups of the book do not include the
    // statement.
    const QString name = statementDir.filePath(QStringLiteral("meisai.csv"));
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(stmtfiles::cp932(text));
    return name;
  }

  // Declared before statementDir, because members are built in declaration order and statementDir
  // needs its path.
  QTemporaryDir statementTemp;
  QDir statementDir{statementTemp.path()};
};

TEST_F(LayoutTest, AStatementIsReadWithTheLayoutKeptForItsHeaderUnlessTheUserNamesOne) {
  const std::optional<Columns> none;
  const struct {
    const char* name;
    const char* file;
    QStringList kept;              // the layouts file's lines (none: no file)
    std::optional<Columns> columns;  // named by the user
    std::optional<AmountSign> sign;
    QString description;           // of the first line read
    Direction direction;
    QStringList notes;             // what is said of the kept layout
    QString keep;                  // the line applying the import keeps ("" none)
  } cases[] = {
      {"nothing kept: the columns found from the rows", kUnknownHeader, {}, none, {}, u("コンビニ"), Direction::Out, {}, ""},
      {"the kept columns", kUnknownHeader, {u("メモ書き"), kUnknownColumns}, none, {}, u("カード"), Direction::Out,
       {u("前に指定した列で読みました（日付 1列目（処理日）、摘要 3列目（区分）、出金 4列目（支払）、入金 5列目（受取））")},
       kUnknownColumns},
      {"named columns win over the kept ones", kUnknownHeader, {kUnknownColumns}, Columns{0, 1, 3, 4, -1}, {}, u("コンビニ"),
       Direction::Out, {}, u("1\t2\t4\t5\t\t\t処理日\t店名\t区分\t支払\t受取")},
      {"a layout of another header is not used", kUnknownHeader, {u("1\t3\t4\t5\t\t\t処理日\t店名\t区分\t支払\t残高")}, none, {},
       u("コンビニ"), Direction::Out, {}, ""},
      {"a known header as it says", kSignedHeader, {}, none, {}, u("コンビニ"), Direction::In, {}, ""},
      {"a known header with its sign turned round before", kSignedHeader, {kSignOut}, none, {}, u("コンビニ"), Direction::Out,
       {u("前に指定した金額の向きで読みました（正が支払い）")}, kSignOut},
      {"a named sign wins over the kept one", kSignedHeader, {kSignOut}, none, AmountSign::Bank, u("コンビニ"), Direction::In, {},
       u("\t\t\t\t\tin\t日付\t摘要\t金額")},
      {"a named sign for a known header is kept", kSignedHeader, {}, none, AmountSign::Card, u("コンビニ"), Direction::Out, {},
       kSignOut},
      {"named columns with the kept sign", kSignedHeader, {kSignOut}, Columns{0, 1, -1, -1, 2}, {}, u("コンビニ"), Direction::Out,
       {u("前に指定した金額の向きで読みました（正が支払い）")}, u("1\t2\t\t\t3\tout\t日付\t摘要\t金額")},
      {"a sign is not kept for an out and an in column", kUnknownHeader, {}, Columns{0, 1, 3, 4, -1}, AmountSign::Bank,
       u("コンビニ"), Direction::Out, {}, u("1\t2\t4\t5\t\t\t処理日\t店名\t区分\t支払\t受取")},
      {"no header row: nothing is kept", kNoHeader, {}, Columns{0, 1, -1, -1, 2}, AmountSign::Card, u("コンビニ"), Direction::Out,
       {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from no layouts file and a fresh listing.
    QFile::remove(path(importing::kLayoutsFile));
    ledger::forgetListing(book);
    if (!c.kept.isEmpty()) writeLinesCrLf(importing::kLayoutsFile, c.kept);
    statement::ReadOptions options;
    options.columns = c.columns;
    options.sign = c.sign;
    // The result holds the statement read, used (the kept layout that was applied) and keep (the
    // layout applying the import will store).
    const importing::LayoutRead r = importing::readWithKeptLayout(book, statementFile(c.file), options);
    ASSERT_TRUE(r.statement.ok) << r.statement.error.toStdString();
    ASSERT_FALSE(r.statement.lines.isEmpty());
    // The first description shows which column was read: コンビニ is column 2 (店名), and カード is column
    // 3 (区分), taken from the kept layout.
    EXPECT_EQ(r.statement.lines[0].description, c.description);
    EXPECT_EQ(r.statement.lines[0].direction, c.direction) << stmtfiles::directionName(r.statement.lines[0].direction);
    EXPECT_EQ(keptNotes(r.statement), c.notes);
    // used is empty exactly when no note speaks of a kept layout.
    EXPECT_EQ(r.used.empty(), c.notes.isEmpty());
    // keep joins what the user named with what was kept. In "named columns with the kept sign",
    // the columns and "out" end up on one line.
    EXPECT_EQ(r.keep ? importing::layoutLine(*r.keep) : QString(), c.keep);
  }
}

TEST_F(LayoutTest, ALayoutsFileThatDoesNotReadIsPassedOverWithAWarningAndLeftAsItIs) {
  // Bytes that are not CP932.
  const QByteArray broken = stmtfiles::cp932("1\t3\t4\t5\t\t\t処理日\t店名\t区分\t支払\t受取\r\n") + "\x81\x20\xff\r\n";
  writeBytes(importing::kLayoutsFile, broken);
  statement::ReadOptions options;
  options.columns = Columns{0, 2, 3, 4, -1};
  const QString file = statementFile(kUnknownHeader);
  // With no options the broken file is ignored. The columns are found from the rows, and the
  // description is コンビニ again.
  importing::LayoutRead r = importing::readWithKeptLayout(book, file, {});
  ASSERT_TRUE(r.statement.ok);
  EXPECT_TRUE(r.statement.columnsGuessed);
  EXPECT_EQ(r.statement.lines[0].description, u("コンビニ"));
  ASSERT_EQ(keptNotes(r.statement).size(), 1);
  EXPECT_TRUE(keptNotes(r.statement)[0].endsWith(u("。前に指定した列や金額の向きは使わずに読みました")))
      << keptNotes(r.statement)[0].toStdString();
  EXPECT_TRUE(r.used.empty());

  // Columns named: read with them, but they cannot be kept in the file, and the note says so.
  r = importing::readWithKeptLayout(book, file, options);
  ASSERT_TRUE(r.statement.ok);
  EXPECT_EQ(r.statement.lines[0].description, u("カード"));
  ASSERT_EQ(keptNotes(r.statement).size(), 1);
  EXPECT_TRUE(keptNotes(r.statement)[0].endsWith(u("。前に指定した列や金額の向きは使わずに読みました。指定した列や金額の向きも覚えません")))
      << keptNotes(r.statement)[0].toStdString();
  EXPECT_FALSE(r.keep);

  // The import goes ahead, also for a plan that was to keep a layout (the file broke after it was
  // read); the file keeps its bytes.
  const importing::KeptLayout layout{r.statement.header, {options.columns, {}}};
  // The plan carries a layout to keep even though the file cannot take it.
  importing::Plan plan = importing::planImport(book, r.statement, importing::Options{QStringLiteral("01"), {}, layout});
  ASSERT_TRUE(plan.ok) << plan.error.toStdString();
  const importing::ApplyResult done = importing::applyPlan(book, plan);
  // The import still succeeds and adds both lines.
  ASSERT_TRUE(done.ok) << done.message.toStdString();
  EXPECT_EQ(done.added, 2);
  EXPECT_EQ(bytesOf(importing::kLayoutsFile), broken);
  QString problem;
  // Keeping the layout on its own is refused with a reason, and the file keeps its bytes.
  EXPECT_FALSE(importing::rememberLayout(book, layout, &problem));
  EXPECT_FALSE(problem.isEmpty());
  EXPECT_EQ(bytesOf(importing::kLayoutsFile), broken);
}

TEST_F(LayoutTest, KeepingReplacesTheLineOfItsHeaderAndLeavesEveryOtherLine) {
  // Columns {0, 1, 3, 4, -1} are written as "1\t2\t4\t5" in the expected line.
  const importing::KeptLayout kept{{u("処理日"), u("店名"), u("区分"), u("支払"), u("受取")}, {Columns{0, 1, 3, 4, -1}, {}}};
  const QString line = u("1\t2\t4\t5\t\t\t処理日\t店名\t区分\t支払\t受取");
  const QString other = u("\t\t\t\t\tout\t日付\t摘要\t金額");
  const struct {
    const char* name;
    QStringList before;  // empty: no file
    QStringList after;
  } cases[] = {
      {"a new file", {}, {line}},
      {"added at the end", {u("メモ書き"), other}, {u("メモ書き"), other, line}},
      {"the line of its header replaced, a second one of it gone",
       {kUnknownColumns, u("メモ書き"), other, kUnknownColumns, u("1\t2\t\t\t3\t\t処理日")},
       {line, u("メモ書き"), other, u("1\t2\t\t\t3\t\t処理日")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path(importing::kLayoutsFile));
    ledger::forgetListing(book);
    if (!c.before.isEmpty()) writeLinesCrLf(importing::kLayoutsFile, c.before);
    QString problem;
    ASSERT_TRUE(importing::rememberLayout(book, kept, &problem)) << problem.toStdString();
    // Only the first line with this header is replaced, and a later one with the same header is
    // removed. The note and the layouts of other headers stay, including the header of 処理日 alone.
    // Without a match the line is added at the end.
    EXPECT_EQ(bytesOf(importing::kLayoutsFile), crlf(c.after));
    // Keeping on its own is an undoable operation of its own name.
    EXPECT_EQ(ledger::undoName(book), u("取込様式の保存"));
    const importing::Layouts read = importing::Layouts::read(book);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.of(kept.header), kept.layout);
  }
  // Nothing to keep is refused, writing nothing.
  const QByteArray before = bytesOf(importing::kLayoutsFile);
  QString problem;
  // A layout with neither columns nor a sign is refused.
  EXPECT_FALSE(importing::rememberLayout(book, {kept.header, {}}, &problem));
  EXPECT_EQ(problem, u("覚える列も金額の向きもありません"));
  // A header of one empty field counts as no header row.
  EXPECT_FALSE(importing::rememberLayout(book, {{u("")}, kept.layout}, &problem));
  EXPECT_EQ(problem, u("覚える見出しの行がありません"));
  EXPECT_EQ(bytesOf(importing::kLayoutsFile), before);
}

TEST_F(LayoutTest, TheLayoutIsKeptWhenTheImportIsAppliedAndOneUndoTakesBothBack) {
  statement::ReadOptions options;
  options.columns = Columns{0, 2, 3, 4, -1};
  const importing::LayoutRead r = importing::readWithKeptLayout(book, statementFile(kUnknownHeader), options);
  ASSERT_TRUE(r.keep);
  const testbook::Folder before = testbook::snapshot(book);
  // Planning (the preview, a dry run) keeps nothing.
  const importing::Plan plan = importing::planImport(book, r.statement, importing::Options{QStringLiteral("01"), {}, r.keep});
  ASSERT_TRUE(plan.ok) << plan.error.toStdString();
  EXPECT_FALSE(exists(importing::kLayoutsFile));

  const importing::ApplyResult done = importing::applyPlan(book, plan);
  ASSERT_TRUE(done.ok) << done.message.toStdString();
  EXPECT_EQ(done.added, 2);
  EXPECT_EQ(bytesOf(importing::kLayoutsFile), crlf({kUnknownColumns}));
  // The bank's May file gains 区分 as the description: カード goes to category 14 for money out, and 振込
  // to category 1 for money in.
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0501繰越,1, 7000", "0503カード,14, 500", "0507振込,1, 250000"}));
  // Only the import's name is on the undo list, because the layout is kept inside the same
  // operation.
  EXPECT_EQ(ledger::undoName(book), u("明細の取り込み 銀行"));

  // The next statement of that header is read with it.
  const importing::LayoutRead next = importing::readWithKeptLayout(book, statementFile(kUnknownHeader), {});
  // A later read with no options uses the columns kept by the import.
  EXPECT_EQ(next.used.columns, options.columns);

  const ledger::JournalOutcome undone = ledger::undoLast(book);
  ASSERT_TRUE(undone.ok) << undone.message.toStdString();
  EXPECT_EQ(undone.action, u("明細の取り込み 銀行"));
  // One undo restores the whole folder, ledger and layouts file alike.
  EXPECT_EQ(testbook::snapshot(book), before);
  EXPECT_FALSE(exists(importing::kLayoutsFile));
}

TEST_F(LayoutTest, AFailedWriteOfTheLayoutTakesBackTheWholeImport) {
  statement::ReadOptions options;
  options.columns = Columns{0, 2, 3, 4, -1};
  const importing::LayoutRead r = importing::readWithKeptLayout(book, statementFile(kUnknownHeader), options);
  ASSERT_TRUE(r.keep);
  const testbook::Folder before = testbook::snapshot(book);
  const importing::Plan plan = importing::planImport(book, r.statement, importing::Options{QStringLiteral("01"), {}, r.keep});
  bool hit = false;
  // The hook fails only the creation of the layouts file, with the name matched regardless of
  // case. Every other write step goes through.
  ledger::setFaultHook([&](ledger::WriteStep step, const QString& name) {
    if (step != ledger::WriteStep::Create || name.compare(importing::kLayoutsFile, Qt::CaseInsensitive) != 0) return true;
    hit = true;
    return false;
  });
  const importing::ApplyResult done = importing::applyPlan(book, plan);
  ledger::setFaultHook({});
  // Checks that the import really tried to write the layouts file, so that the failure below comes
  // from it.
  ASSERT_TRUE(hit);
  EXPECT_FALSE(done.ok);
  // The message says that nothing was written, and the snapshot shows it.
  EXPECT_TRUE(done.message.startsWith(u("明細を取り込めませんでした。何も書き込んでいません。"))) << done.message.toStdString();
  EXPECT_EQ(testbook::snapshot(book), before);
}

TEST_F(LayoutTest, TheLayoutsFileIsADataFileThatBackupsHold) {
  writeLinesCrLf(importing::kLayoutsFile, {kSignOut});
  // The layouts file is listed among the book's files, so backups hold it.
  EXPECT_TRUE(backup::bookFiles(book).contains(importing::kLayoutsFile));
  // A direct write of "x" to it through writeFileAt is refused, and the file keeps its bytes.
  EXPECT_FALSE(ledger::writeFileAt(book, importing::kLayoutsFile, "x").ok);
  EXPECT_EQ(bytesOf(importing::kLayoutsFile), crlf({kSignOut}));
}
