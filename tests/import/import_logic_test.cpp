// The import of statements into the book (import/import_logic.h): categories by rule, by the
// book's most recent line and by default; the amounts' signs; the order lines are written in; the
// duplicate match; refusals; transfers; the rules file; one undoable, all-or-nothing action.
#include <QDir>
#include <QFile>

#include "backup/backup_logic.h"
#include "common/book.h"
#include "common/testsupport.h"
#include "import/import_logic.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

// Lets GoogleTest print QString values in failure messages as quoted UTF-8 text. The list overload
// joins the items with " | ", so an expected and an actual list of preview states can be compared
// by eye.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QStringList& l, std::ostream* os) { *os << "[" << l.join(" | ").toStdString() << "]"; }

namespace {

using statement::Direction;
using importing::CategorySource;
using importing::State;

// Builds a readable statement line. The amount is given as a positive number and the direction
// carries the sign. Out is the default because most cases are spending.
statement::Line line(int number, const QDate& date, const QString& description, qint64 amount,
                     Direction direction = Direction::Out) {
  statement::Line l;
  l.number = number;
  l.date = date;
  l.description = description;
  l.amount = amount;
  l.direction = direction;
  // The two-string arg fills %1 and %2, then the second arg fills %3 with the amount. An amount of
  // 1200 therefore ends the raw text with ",1200".
  l.text = QStringLiteral("%1,%2,%3").arg(date.toString(QStringLiteral("yyyy/MM/dd")), description).arg(amount);
  return l;
}

// A line the reader could not read.
statement::Line refusedByReader(int number, const QString& text, const QString& problem) {
  // Date, amount and description stay unset. Only the problem text marks the line as one the
  // reader refused, and the preview shows that text after the refusal prefix.
  statement::Line l;
  l.number = number;
  l.text = text;
  l.problem = problem;
  return l;
}

// Sets ok so planImport goes on to the lines. The unreadable-statement case builds a Statement
// without ok and with an error instead.
statement::Statement statementOf(const QList<statement::Line>& lines) {
  statement::Statement st;
  st.ok = true;
  st.lines = lines;
  return st;
}

// Every test date falls in 2024, so May is the fixture's current month and April the month before.
QDate may(int day) { return QDate(2024, 5, day); }
QDate april(int day) { return QDate(2024, 4, day); }

// Turns each plan line into the text the preview shows: "追加" to add, "既にあります" already there,
// "取り込まない" unticked, or "取り込めません：" followed by the reason.
QStringList statesOf(const QList<importing::PlanLine>& lines) {
  QStringList out;
  for (const auto& l : lines) out.append(importing::stateText(l));
  return out;
}

}  // namespace

// Today is 2024-05-15. Cash (00) has April only; the bank (01) April and May; the card (02) none.
class ImportTest : public DataDirTest {
 protected:
  // The bank and the card are accounts 01 and 02 by their order in the names file, and cash is 00.
  // Each month file opens with a carry-over line in category 1. The balances agree with the month
  // files: cash 0 - 800 - 200 = -1000, and the bank 10000 - 3000 = 7000 carried into May, minus
  // 500 = 6500.
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("銀行"), QStringLiteral("カード")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
    // Cash's April lines are what the learning cases learn from: category 2 for the first
    // description and 3 for the convenience-store one.
    writeLinesCrLf(QStringLiteral("G002404.d20"), {QStringLiteral("0401繰越,1,0"), QStringLiteral("0410スーパーマルエツ,2, 800"),
                                                   QStringLiteral("0420コンビニ,3, 200")});
    // A balance file holds one line: a minus sign or a space, then the number, then a trailing
    // space.
    writeLinesCrLf(QStringLiteral("Z00"), {QStringLiteral("-1000 ")});
    writeLinesCrLf(QStringLiteral("G012404.d20"), {QStringLiteral("0401繰越,1, 10000"), QStringLiteral("0405デンキダイ,5, 3000")});
    writeLinesCrLf(QStringLiteral("G012405.d20"), {QStringLiteral("0501繰越,1, 7000"), QStringLiteral("0503コンビニ,2, 500")});
    writeLinesCrLf(QStringLiteral("Z01"), {QStringLiteral(" 6500 ")});
  }
  // Clears any fault hook so that a test which stopped early cannot make the next test's writes
  // fail.
  void TearDown() override {
    ledger::setFaultHook({});
    DataDirTest::TearDown();
  }

  // Plans against the bank (01) unless told otherwise. With no default category, the planner picks
  // one by direction.
  importing::Plan plan(const QList<statement::Line>& lines, const QString& account = QStringLiteral("01"),
                       std::optional<int> defaultCategory = std::nullopt) {
    return importing::planImport(book, statementOf(lines), importing::Options{account, defaultCategory});
  }

  // The folder's files without the journal.
  testbook::Folder files() const { return testbook::snapshot(book); }
};

// Covers an April income line, a May duplicate, a learned category and a refund, all in one
// import.
TEST_F(ImportTest, WritesEachLineIntoItsMonthWithItsCategoryAndRollsForward) {
  importing::Plan p = plan({line(1, april(25), QStringLiteral("キユウヨ"), 250000, Direction::In),
                            line(2, may(3), QStringLiteral("コンビニ"), 500),
                            line(3, may(7), QStringLiteral("スーパーマルエツ"), 1200),
                            line(4, may(8), QStringLiteral("アマゾン"), 150, Direction::Refund)});
  ASSERT_TRUE(p.ok) << p.error.toStdString();
  EXPECT_EQ(p.accountName, QStringLiteral("銀行"));
  // The convenience-store line of 500 matches the bank's existing May line, so it is skipped. The
  // other three are new.
  EXPECT_EQ(statesOf(p.lines), (QStringList{"追加", "既にあります", "追加", "追加"}));

  const importing::ApplyResult r = importing::applyPlan(book, p);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.added, 3);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(r.refused, 0);
  EXPECT_EQ(r.message, QStringLiteral("追加 3 件、スキップ 1 件、取り込めません 0 件"));
  EXPECT_TRUE(r.problems.empty());
  // The income goes into the bank's April file, so April closes at 10000 - 3000 + 250000 = 257000.
  // That figure is rewritten as May's carry-over.
  EXPECT_EQ(bytesOf("G012404.d20"), crlf({"0401繰越,1, 10000", "0405デンキダイ,5, 3000", "0425キユウヨ,1, 250000"}));
  // With no rule and nothing learned, the refund gets the default 14. It is written with a minus
  // amount and no leading space.
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0501繰越,1, 257000", "0503コンビニ,2, 500", "0507スーパーマルエツ,2, 1200",
                                          "0508アマゾン,14,-150"}));
  // 257000 - 500 - 1200 + 150 = 255450. The refund's minus amount in a spending category raises
  // the balance.
  EXPECT_EQ(bytesOf("Z01"), crlf({" 255450 "}));
  // Nothing of the other accounts changed.
  EXPECT_EQ(bytesOf("Z00"), crlf({"-1000 "}));
  // Cash has no May file, and importing into the bank must not create one for it.
  EXPECT_FALSE(exists("G002405.D20"));
  // The whole import is recorded as one undoable action, named with the fixed text followed by the
  // account name.
  EXPECT_EQ(ledger::undoName(book), QStringLiteral("明細の取り込み 銀行"));
}

// One category decision. The inputs are rules, description, direction and a given default; the
// expected results are the category, its source and the written ledger line.
struct CategoryCase {
  const char* name;
  QStringList rules;           // the rules file's lines (none: no file)
  QString description;
  Direction direction;
  std::optional<int> defaultCategory;
  int category;
  CategorySource source;
  QString ledgerLine;
};

class CategoryTest : public ImportTest, public ::testing::WithParamInterface<CategoryCase> {};

TEST_P(CategoryTest, ComesFromARuleTheBooksMostRecentLineOrTheDefault) {
  const CategoryCase& c = GetParam();
  // An empty rules list means no rules file is written at all.
  if (!c.rules.isEmpty()) writeLinesCrLf(importing::kRulesFile, c.rules);
  const importing::Plan p = plan({line(1, may(9), c.description, 700, c.direction)}, QStringLiteral("01"), c.defaultCategory);
  ASSERT_TRUE(p.ok) << p.error.toStdString();
  ASSERT_EQ(p.lines.size(), 1);
  EXPECT_EQ(p.lines[0].category, c.category);
  EXPECT_EQ(p.lines[0].source, c.source);
  // Categories count from 1, so category c is menu line c - 1, and its name is that line's first
  // comma field.
  EXPECT_EQ(p.lines[0].categoryName, sixteenLineMenu()[c.category - 1].section(',', 0, 0));
  EXPECT_EQ(p.lines[0].ledgerLine, c.ledgerLine);
  // Every case plans an add, because the bank holds no line of 700 in May.
  EXPECT_EQ(p.lines[0].state, State::Add);
}

// Each case's name becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(
    Import, CategoryTest,
    ::testing::Values(
        // Learned from another account's line (cash).
        CategoryCase{"learned_from_another_account", {}, "スーパーマルエツ", Direction::Out, std::nullopt, 2,
                     CategorySource::Learned, "0509スーパーマルエツ,2, 700"},
        // The most recent of two lines: the bank's May line (2) over cash's April line (3).
        // The statement's half-width katakana become the book's full-width form.
        CategoryCase{"learned_through_half_width_kana", {}, "ｽｰﾊﾟｰﾏﾙｴﾂ", Direction::Out, std::nullopt, 2,
                     CategorySource::Learned, "0509スーパーマルエツ,2, 700"},
        CategoryCase{"learned_from_the_most_recent_line", {}, "コンビニ", Direction::Out, std::nullopt, 2,
                     CategorySource::Learned, "0509コンビニ,2, 700"},
        // A refund learns as money out does, and is written as a minus amount.
        CategoryCase{"refund_learned", {}, "デンキダイ", Direction::Refund, std::nullopt, 5, CategorySource::Learned,
                     "0509デンキダイ,5,-700"},
        // A rule beats the book's line.
        CategoryCase{"rule_over_learned", {"デンキ,7"}, "デンキダイ", Direction::Out, std::nullopt, 7, CategorySource::Rule,
                     "0509デンキダイ,7, 700"},
        CategoryCase{"rule_as_part_of_the_product", {"ガス,6", "スイドウ,8"}, "トウキヨウガス", Direction::Out, std::nullopt,
                     6, CategorySource::Rule, "0509トウキヨウガス,6, 700"},
        // Nothing known: money out takes the menu's last spending category, money in category 1.
        CategoryCase{"default_out", {}, "ナニカ", Direction::Out, std::nullopt, 14, CategorySource::Default,
                     "0509ナニカ,14, 700"},
        CategoryCase{"default_refund", {}, "ナニカ", Direction::Refund, std::nullopt, 14, CategorySource::Default,
                     "0509ナニカ,14,-700"},
        CategoryCase{"default_in", {}, "キユウヨ", Direction::In, std::nullopt, 1, CategorySource::Default,
                     "0509キユウヨ,1, 700"},
        CategoryCase{"default_given", {}, "ナニカ", Direction::Out, 4, 4, CategorySource::Default, "0509ナニカ,4, 700"},
        // The given default is for money out; money in stays income.
        CategoryCase{"default_given_not_for_money_in", {}, "ナニカ", Direction::In, 4, 1, CategorySource::Default,
                     "0509ナニカ,1, 700"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reverse of the half-width statement case: a half-width line in cash's March file teaches
// category 8 to a full-width statement line.
TEST_F(ImportTest, ABookLineTypedInHalfWidthKanaTeachesItsCategory) {
  writeLinesCrLf(QStringLiteral("G002403.d20"), {QStringLiteral("0301繰越,1,0"), QStringLiteral("0310ｽｲﾄﾞｳﾀﾞｲ,8, 100")});
  const importing::Plan p = plan({line(1, may(9), QStringLiteral("スイドウダイ"), 700)});
  EXPECT_EQ(p.lines[0].category, 8);
  EXPECT_EQ(p.lines[0].source, CategorySource::Learned);
}

TEST_F(ImportTest, TheSignKeepsTheBalanceMovingAsTheStatementSaysInWhateverCategory) {
  importing::Plan p = plan({line(1, may(9), QStringLiteral("ハライモドシ"), 300, Direction::In),
                            line(2, may(9), QStringLiteral("ザツシユウニユウ"), 400, Direction::Out)});
  // setCategory returns true for a valid line index and category, and it marks the line's source
  // as User.
  ASSERT_TRUE(importing::setCategory(p, 0, 2));  // money in put into a spending category
  ASSERT_TRUE(importing::setCategory(p, 1, 1));  // money out put into the income category
  // Money in placed in a spending category is written as a minus amount, so it still adds 300 to
  // the balance.
  EXPECT_EQ(p.lines[0].ledgerLine, QStringLiteral("0509ハライモドシ,2,-300"));
  EXPECT_EQ(p.lines[0].source, CategorySource::User);
  EXPECT_EQ(p.lines[1].ledgerLine, QStringLiteral("0509ザツシユウニユウ,1,-400"));
  ASSERT_TRUE(importing::applyPlan(book, p).ok);
  // 6500 + 300 - 400.
  EXPECT_EQ(bytesOf("Z01"), crlf({" 6400 "}));
}

// The statement lists May 10, May 4, May 4, then April 30. The lines must be written from April
// onward.
TEST_F(ImportTest, AStatementListedNewestFirstIsWrittenOldestFirstKeepingItsOrderWithinADay) {
  // Newest first: on the 4th, ｺｳﾊﾞﾝ came after ﾊﾟﾝﾔ.
  importing::Plan p = plan({line(1, may(10), QStringLiteral("ホンヤ"), 1000), line(2, may(4), QStringLiteral("コウバン"), 30),
                            line(3, may(4), QStringLiteral("パンヤ"), 250), line(4, april(30), QStringLiteral("サカヤ"), 900)});
  const importing::ApplyResult r = importing::applyPlan(book, p);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  // The April line of 900 takes the default 14 and lowers April's close to 6100, which becomes
  // May's carry-over.
  EXPECT_EQ(bytesOf("G012404.d20"), crlf({"0401繰越,1, 10000", "0405デンキダイ,5, 3000", "0430サカヤ,14, 900"}));
  // New lines go after the book's existing lines. The two May 4 lines are reversed against the
  // statement, so the one that happened first is written first.
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0501繰越,1, 6100", "0503コンビニ,2, 500", "0504パンヤ,14, 250",
                                          "0504コウバン,14, 30", "0510ホンヤ,14, 1000"}));
}

TEST_F(ImportTest, AStatementListedOldestFirstKeepsItsOrderWithinADay) {
  importing::Plan p = plan({line(1, may(4), QStringLiteral("パンヤ"), 250), line(2, may(4), QStringLiteral("コウバン"), 30),
                            line(3, may(2), QStringLiteral("ハナヤ"), 800), line(4, may(10), QStringLiteral("ホンヤ"), 1000)});
  ASSERT_TRUE(importing::applyPlan(book, p).ok);
  // New lines are not sorted in among the book's own lines, so the May 2 line follows the book's
  // May 3 line. The carry-over stays at 7000 because nothing went into April.
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0501繰越,1, 7000", "0503コンビニ,2, 500", "0502ハナヤ,14, 800",
                                          "0504パンヤ,14, 250", "0504コウバン,14, 30", "0510ホンヤ,14, 1000"}));
}

// The book's single May 3 line of 500 can match only one statement line. The first statement line
// takes it, and the second is added.
TEST_F(ImportTest, TwoEqualLinesAgainstOneInTheBookAddOne) {
  importing::Plan p = plan({line(1, may(3), QStringLiteral("セブン"), 500), line(2, may(3), QStringLiteral("セブン"), 500)});
  EXPECT_EQ(statesOf(p.lines), (QStringList{"既にあります", "追加"}));
  const importing::ApplyResult r = importing::applyPlan(book, p);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0501繰越,1, 7000", "0503コンビニ,2, 500", "0503セブン,14, 500"}));
}

// Both statement lines could match the book's one May 3 line of 500. The one with the same
// description gets the match, so the other is added.
TEST_F(ImportTest, TheBooksLineIsMatchedToTheStatementLineOfItsOwnProductFirst) {
  const importing::Plan p = plan({line(1, may(3), QStringLiteral("ローソン"), 500), line(2, may(3), QStringLiteral("コンビニ"), 500)});
  EXPECT_EQ(statesOf(p.lines), (QStringList{"追加", "既にあります"}));
}

// Changing the direction, the day, the amount or the month each breaks the match. A different
// description alone does not, so the last line still matches.
TEST_F(ImportTest, ADuplicateNeedsTheSameDayAmountAndDirection) {
  const importing::Plan p = plan({line(1, may(3), QStringLiteral("コンビニ"), 500, Direction::In),
                                  line(2, may(4), QStringLiteral("コンビニ"), 500),
                                  line(3, may(3), QStringLiteral("コンビニ"), 501),
                                  line(4, april(3), QStringLiteral("コンビニ"), 500),
                                  line(5, may(3), QStringLiteral("ベツノナマエ"), 500)});
  EXPECT_EQ(statesOf(p.lines), (QStringList{"追加", "追加", "追加", "追加", "既にあります"}));
}

// The book's -150 line matches a refund, the category 1 line matches money in, and the transfer-in
// line ("<", category 16) matches money in of 800. Money out of 150 on the same day does not match
// the minus line.
TEST_F(ImportTest, ARefundMatchesTheBooksMinusLineAndIncomeIsMoneyIn) {
  writeLinesCrLf(QStringLiteral("G012405.d20"), {QStringLiteral("0501繰越,1, 7000"), QStringLiteral("0506アマゾン,2,-150"),
                                                 QStringLiteral("0525キユウヨ,1, 250000"), QStringLiteral("0507振替<現金,16, 800")});
  const importing::Plan p = plan({line(1, may(6), QStringLiteral("アマゾン"), 150, Direction::Refund),
                                  line(2, may(25), QStringLiteral("キユウヨ"), 250000, Direction::In),
                                  line(3, may(7), QStringLiteral("ATM"), 800, Direction::In),
                                  line(4, may(6), QStringLiteral("アマゾン"), 150, Direction::Out)});
  EXPECT_EQ(statesOf(p.lines), (QStringList{"既にあります", "既にあります", "既にあります", "追加"}));
}

// The second plan reads the lines the first import wrote. All four are skipped, including both
// equal May 3 lines, each against its own written line.
TEST_F(ImportTest, ImportingTheSameStatementTwiceAddsNothingTheSecondTime) {
  const QList<statement::Line> lines{line(1, april(28), QStringLiteral("パン"), 300), line(2, may(3), QStringLiteral("パン"), 300),
                                     line(3, may(3), QStringLiteral("パン"), 300),
                                     line(4, may(5), QStringLiteral("キユウヨ"), 1000, Direction::In)};
  ASSERT_TRUE(importing::applyPlan(book, plan(lines)).ok);
  const testbook::Folder after = files();
  const QString undo = ledger::undoName(book);
  const importing::ApplyResult again = importing::applyPlan(book, plan(lines));
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.skipped, 4);
  EXPECT_EQ(files(), after);
  // A second import that writes nothing records no undo entry, so the last undo name stays the
  // first import's.
  EXPECT_EQ(ledger::undoName(book), undo);
}

TEST_F(ImportTest, UntickingOneOfTwoEqualLinesLetsTheOtherMatchTheBook) {
  importing::Plan p = plan({line(1, may(3), QStringLiteral("セブン"), 500), line(2, may(3), QStringLiteral("セブン"), 500)});
  // setTicked re-plans the lines. The book line the first line had matched is freed, and the
  // second line takes it.
  importing::setTicked(p, 0, false);
  EXPECT_EQ(statesOf(p.lines), (QStringList{"取り込まない", "既にあります"}));
  const testbook::Folder before = files();
  const importing::ApplyResult r = importing::applyPlan(book, p);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(r.skipped, 2);
  EXPECT_EQ(files(), before);
}

TEST_F(ImportTest, ARefusedLineIsReportedAndTheOthersAreImported) {
  importing::Plan p =
      plan({line(1, may(9), QStringLiteral("パン"), 300),
            refusedByReader(2, QStringLiteral("2024/02/30,ナニカ,100"), QStringLiteral("日付「2024/02/30」は正しい日付ではありません")),
            line(3, QDate(2024, 6, 1), QStringLiteral("ミライ"), 100), line(4, QDate(2090, 1, 1), QStringLiteral("トオイ"), 100),
            line(5, may(9), QStringLiteral("ゼンゲツクリコシ"), 100), line(6, may(9), QStringLiteral("A>B"), 100),
            line(7, may(9), QString(), 100), line(8, may(10), QStringLiteral("コメ"), 2000)});
  // States stay in statement order. The June line is refused as later than the current month, the
  // 2090 line as outside 1990 to 2089, and the empty description as having none.
  EXPECT_EQ(statesOf(p.lines),
            (QStringList{"追加", "取り込めません：日付「2024/02/30」は正しい日付ではありません",
                         "取り込めません：今月より後の日付です（記録できるのは今月までです）",
                         "取り込めません：日付が1990年から2089年の間にありません", "追加", "追加",
                         "取り込めません：摘要がありません", "追加"}));
  const importing::ApplyResult r = importing::applyPlan(book, p);
  ASSERT_TRUE(r.ok);
  // Four lines are written: the two bread-and-rice purchases, the line with the carry-over-like
  // description, and the one with ">". Four lines are refused.
  EXPECT_EQ(r.added, 4);
  EXPECT_EQ(r.refused, 4);
  // The transfer mark in a description has become its full-width look-alike.
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0501繰越,1, 7000", "0503コンビニ,2, 500", "0509パン,14, 300",
                                          "0509ゼンゲツクリコシ,14, 100", "0509A＞B,14, 100", "0510コメ,14, 2000"}));
}

TEST_F(ImportTest, ALineIntoAMonthFileThatDoesNotReadIsRefusedNamingTheFile) {
  // The second line has only two fields, so the March file cannot be read.
  writeLinesCrLf(QStringLiteral("G012403.d20"), {QStringLiteral("0301繰越,1,0"), QStringLiteral("0302コワレタ,2")});
  const importing::Plan p = plan({line(1, QDate(2024, 3, 5), QStringLiteral("パン"), 300), line(2, may(9), QStringLiteral("パン"), 300)});
  // The March line is refused with the file name and line number. The May line in the same
  // statement is still added.
  EXPECT_EQ(statesOf(p.lines),
            (QStringList{"取り込めません：G012403.d20 の 2 行目が読めません（項目数が合いません）", "追加"}));
  ASSERT_TRUE(importing::applyPlan(book, p).ok);
  // The unreadable file is left exactly as it was.
  EXPECT_EQ(bytesOf("G012403.d20"), crlf({"0301繰越,1,0", "0302コワレタ,2"}));
}

TEST_F(ImportTest, AMissingMonthFileIsCreatedWithItsCarryOver) {
  const importing::Plan p = plan({line(1, may(2), QStringLiteral("パン"), 300)}, QStringLiteral("00"));
  ASSERT_TRUE(importing::applyPlan(book, p).ok);
  // Cash's May file is created with April's close of -1000 as its carry-over. The new file's name
  // ends in an upper-case .D20.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,-1000", "0502パン,14, 300"}));
  // -1000 - 300 = -1300.
  EXPECT_EQ(bytesOf("Z00"), crlf({"-1300 "}));
}

TEST_F(ImportTest, ATransferIsWrittenAsTheMainWindowWritesOneWithItsPartnerLine) {
  importing::Plan p = plan({line(1, may(10), QStringLiteral("ATM"), 10000), line(2, may(11), QStringLiteral("パン"), 300)});
  // Saved so the test can check that clearing the transfer brings this category back.
  const int before = p.lines[0].category;
  // Marking the line as a transfer to cash re-plans it into the transfer categories.
  importing::setTransfer(p, 0, QStringLiteral("00"));
  EXPECT_EQ(p.lines[0].category, 15);
  EXPECT_EQ(p.lines[0].categoryName, QStringLiteral("移動出"));
  // The line names the partner after ">" with category 15. The partner line names this account
  // after "<" with category 16 and the same amount, and it goes into the partner's month file.
  EXPECT_EQ(p.lines[0].ledgerLine, QStringLiteral("0510ATM>現金,15, 10000"));
  EXPECT_EQ(p.lines[0].partnerLine, QStringLiteral("0510ATM<銀行,16, 10000"));
  const testbook::Folder original = files();
  const importing::ApplyResult r = importing::applyPlan(book, p);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(bytesOf("G012405.d20"),
            crlf({"0501繰越,1, 7000", "0503コンビニ,2, 500", "0510ATM>現金,15, 10000", "0511パン,14, 300"}));
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,-1000", "0510ATM<銀行,16, 10000"}));
  // Bank 6500 - 10000 - 300 = -3800, and cash -1000 + 10000 = 9000. Cash's May file is created to
  // hold the partner line.
  EXPECT_EQ(bytesOf("Z01"), crlf({"-3800 "}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 9000 "}));
  // One undo takes back both accounts.
  ASSERT_TRUE(ledger::undoLast(book).ok);
  EXPECT_EQ(files(), original);

  // Unmarked, the line gets its category back.
  importing::setTransfer(p, 0, std::nullopt);
  EXPECT_EQ(p.lines[0].category, before);
  // Before the transfer, the line had the default 14.
  EXPECT_EQ(p.lines[0].ledgerLine, QStringLiteral("0510ATM,14, 10000"));
}

TEST_F(ImportTest, MoneyInMarkedAsATransferComesFromThePartner) {
  importing::Plan p = plan({line(1, may(10), QStringLiteral("フリカエ"), 2000, Direction::In)});
  // For money in the roles swap: this account's line takes "<" and 16, and the partner's line
  // takes ">" and 15.
  importing::setTransfer(p, 0, QStringLiteral("02"));
  EXPECT_EQ(p.lines[0].ledgerLine, QStringLiteral("0510フリカエ<カード,16, 2000"));
  EXPECT_EQ(p.lines[0].partnerLine, QStringLiteral("0510フリカエ>銀行,15, 2000"));
}

TEST_F(ImportTest, ATransferWithoutAUsablePartnerIsRefused) {
  importing::Plan p = plan({line(1, may(10), QStringLiteral("ATM"), 100), line(2, may(10), QStringLiteral("ATM"), 200)});
  // A transfer to the account being imported, and one to an account missing from the names file,
  // are both refused at plan time.
  importing::setTransfer(p, 0, QStringLiteral("01"));
  importing::setTransfer(p, 1, QStringLiteral("07"));
  EXPECT_EQ(statesOf(p.lines), (QStringList{"取り込めません：同じ口座への移動はできません",
                                            "取り込めません：移動の相手の口座「07」がありません"}));
}

TEST_F(ImportTest, UndoRestoresTheFolderByteForByte) {
  // The existing rule lets the test check that a remembered rule is added after it.
  writeLinesCrLf(importing::kRulesFile, {QStringLiteral("ガス,6")});
  const testbook::Folder before = files();
  // Between them, these lines create the bank's February file, create the card's May file through
  // the transfer, write the bank's April and May files, and add a rule.
  importing::Plan p = plan({line(1, QDate(2024, 2, 20), QStringLiteral("フルイ"), 100),
                            line(2, april(25), QStringLiteral("キユウヨ"), 250000, Direction::In),
                            line(3, may(7), QStringLiteral("トウキヨウガス"), 4000), line(4, may(8), QStringLiteral("ATM"), 5000)});
  importing::setTransfer(p, 3, QStringLiteral("02"));
  ASSERT_TRUE(importing::setCategory(p, 0, 9));
  // The February line is remembered with the category set just before, 9.
  ASSERT_TRUE(importing::setRemember(p, 0, true));
  const importing::ApplyResult r = importing::applyPlan(book, p);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  ASSERT_EQ(r.added, 4);
  ASSERT_NE(files(), before);
  EXPECT_TRUE(exists("G012402.D20"));
  EXPECT_TRUE(exists("G022405.D20"));
  // The remembered description goes after the existing rule.
  EXPECT_EQ(bytesOf(importing::kRulesFile), crlf({"ガス,6", "フルイ,9"}));

  const ledger::JournalOutcome undone = ledger::undoLast(book);
  ASSERT_TRUE(undone.ok) << undone.message.toStdString();
  EXPECT_EQ(undone.action, QStringLiteral("明細の取り込み 銀行"));
  EXPECT_EQ(files(), before);
  // No undo remains after this one, so the single entry covered the rules file and both accounts.
  EXPECT_TRUE(ledger::undoName(book).isEmpty());
}

// A write step and a file name at which a write is made to fail.
struct FaultCase {
  const char* name;
  ledger::WriteStep step;
  QString file;
};

class ImportFaultTest : public ImportTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ImportFaultTest, AFailurePartWayTakesBackEverything) {
  const testbook::Folder before = files();
  importing::Plan p = plan({line(1, april(25), QStringLiteral("キユウヨ"), 250000, Direction::In),
                            line(2, may(7), QStringLiteral("パン"), 300), line(3, may(8), QStringLiteral("ATM"), 5000)});
  importing::setTransfer(p, 2, QStringLiteral("02"));
  ASSERT_TRUE(importing::setRemember(p, 1, true));
  // The statement's own balance is kept with the lines, and taken back with them.
  p.closing = statement::ClosingBalance{may(8), 12345};
  const FaultCase& c = GetParam();
  bool hit = false;
  // The hook is asked before each write step, and returning false makes that step fail. Names are
  // compared case-insensitively because created month files get upper-case .D20 names. hit proves
  // the failure point was reached.
  ledger::setFaultHook([&](ledger::WriteStep step, const QString& name) {
    if (step != c.step || name.compare(c.file, Qt::CaseInsensitive) != 0) return true;
    hit = true;
    return false;
  });
  const importing::ApplyResult r = importing::applyPlan(book, p);
  // Cleared at once so the checks below read the folder with no hook in place.
  ledger::setFaultHook({});
  ASSERT_TRUE(hit);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.added, 0);
  EXPECT_TRUE(r.message.startsWith(QStringLiteral("明細を取り込めませんでした。何も書き込んでいません。\n"))) << r.message.toStdString();
  // The message must continue past the fixed opening with the reason for the failure.
  EXPECT_GT(r.message.size(), QStringLiteral("明細を取り込めませんでした。何も書き込んでいません。\n").size());
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(ledger::undoName(book).isEmpty());
}

// The failure points are: renaming the bank's April file, creating the card's May file, renaming
// the bank's balance file, creating the rules file, and creating the statement balances file.
INSTANTIATE_TEST_SUITE_P(
    Import, ImportFaultTest,
    ::testing::Values(FaultCase{"first_month_file", ledger::WriteStep::Rename, "G012404.d20"},
                      FaultCase{"created_partner_month", ledger::WriteStep::Create, "G022405.D20"},
                      FaultCase{"balance_file_last", ledger::WriteStep::Rename, "Z01"},
                      FaultCase{"rules_file", ledger::WriteStep::Create, importing::kRulesFile},
                      FaultCase{"statement_balances", ledger::WriteStep::Create, ledger::kStatementBalancesFile}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportTest, LinesWrittenSinceThePlanCountAsAlreadyThere) {
  const importing::Plan p = plan({line(1, may(9), QStringLiteral("パン"), 300), line(2, may(9), QStringLiteral("コメ"), 2000)});
  ASSERT_EQ(statesOf(p.lines), (QStringList{"追加", "追加"}));
  {
    // The book changes between planning and applying. The append runs inside an Operation named
    // like a manual entry, and its scope ends before the import is applied.
    ledger::Operation op(book, QStringLiteral("入力 0509パン"));
    ASSERT_TRUE(ledger::appendLines(book, QStringLiteral("G012405.d20"), {QStringLiteral("0509パン,2, 300")}).ok);
  }
  const importing::ApplyResult r = importing::applyPlan(book, p);
  ASSERT_TRUE(r.ok);
  // applyPlan returns freshly planned lines. The first line now meets the book's May 9 line of 300
  // and is skipped, even though the plan said add.
  EXPECT_EQ(statesOf(r.lines), (QStringList{"既にあります", "追加"}));
  EXPECT_EQ(r.added, 1);
  // The book keeps the category 2 line that was typed in, not the plan's default 14.
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0501繰越,1, 7000", "0503コンビニ,2, 500", "0509パン,2, 300", "0509コメ,14, 2000"}));
}

// Writing plans the lines again unless nothing they were planned from has changed: the lines
// themselves, the month, and the month files they go into.
TEST_F(ImportTest, WritingPlansAgainWhatChangedSinceThePreview) {
  // Lines changed directly, without planning them again.
  {
    importing::Plan p = plan({line(1, may(9), QStringLiteral("パン"), 300), line(2, may(10), QStringLiteral("コメ"), 2000)});
    // Fields set directly bypass setTicked and setCategory, yet applyPlan still honours them.
    p.lines[0].ticked = false;
    p.lines[1].category = 2;
    const importing::ApplyResult r = importing::applyPlan(book, p);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(statesOf(r.lines), (QStringList{"取り込まない", "追加"}));
    // The rice line goes in with category 2. The bank's May close is now 7000 - 500 - 2000 = 4500,
    // and the third block relies on that figure.
    EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0501繰越,1, 7000", "0503コンビニ,2, 500", "0510コメ,2, 2000"}));
  }
  // A month file that appeared since the preview and does not read (it holds no line the
  // statement's could match, so only its being unreadable changed): its lines are refused and
  // nothing is written.
  {
    // The March file does not exist yet, so the line is planned as an add.
    const importing::Plan p = plan({line(1, QDate(2024, 3, 5), QStringLiteral("パン"), 300)});
    ASSERT_EQ(statesOf(p.lines), (QStringList{"追加"}));
    writeLinesCrLf(QStringLiteral("G012403.d20"), {QStringLiteral("0301繰越,1,0"), QStringLiteral("0302コワレタ,2")});
    const importing::ApplyResult r = importing::applyPlan(book, p);
    EXPECT_EQ(r.added, 0);
    ASSERT_EQ(r.lines.size(), 1);
    // The line is refused at write time. r.ok is not checked here, only that nothing was added.
    EXPECT_EQ(r.lines[0].state, importing::State::Refused);
    EXPECT_EQ(bytesOf("G012403.d20"), crlf({"0301繰越,1,0", "0302コワレタ,2"}));
  }
  // The month moved on: a line of what was next month when the preview was made is written now.
  {
    const importing::Plan p = plan({line(1, QDate(2024, 6, 1), QStringLiteral("パン"), 300)});
    ASSERT_EQ(p.lines[0].state, importing::State::Refused);
    // Moving today into June makes the line that the preview refused a line of the current month.
    setToday(2024, 6, 2);
    const importing::ApplyResult r = importing::applyPlan(book, p);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.added, 1);
    // The June file is created with the bank's May close of 4500, left by the first block, as its
    // carry-over.
    EXPECT_EQ(bytesOf("G012406.D20"), crlf({"0601繰越,1, 4500", "0601パン,14, 300"}));
  }
}

TEST_F(ImportTest, ThePreviewsChangesAreCheckedAndReplanned) {
  importing::Plan p = plan({line(1, may(9), QStringLiteral("パン"), 300)});
  // 15 is a transfer category, 17 lies past the 16-line menu, and index 3 has no line. Each call
  // returns false and the line keeps its default 14.
  EXPECT_FALSE(importing::setCategory(p, 0, 15));
  EXPECT_FALSE(importing::setCategory(p, 0, 17));
  EXPECT_FALSE(importing::setCategory(p, 3, 2));
  EXPECT_EQ(p.lines[0].category, 14);
  ASSERT_TRUE(importing::setCategory(p, 0, 2));
  EXPECT_EQ(p.lines[0].ledgerLine, QStringLiteral("0509パン,2, 300"));
  importing::setTransfer(p, 0, QStringLiteral("00"));
  // A line marked as a transfer cannot be remembered.
  EXPECT_FALSE(importing::setRemember(p, 0, true));
  importing::setTransfer(p, 0, std::nullopt);
  // Clearing the transfer brings back the category the user chose.
  EXPECT_EQ(p.lines[0].category, 2);
  EXPECT_EQ(p.lines[0].source, CategorySource::User);
  EXPECT_TRUE(importing::setRemember(p, 0, true));
}

TEST_F(ImportTest, APlanIsRefusedWithTheReasonWhenItCannotBeMade) {
  // Account 05 is not in the names file.
  EXPECT_EQ(plan({}, QStringLiteral("05")).error, QStringLiteral("口座 05 がありません（口座名.dat）"));
  // 16 is a transfer category, so it cannot be the default.
  EXPECT_EQ(plan({}, QStringLiteral("01"), 16).error,
            QStringLiteral("既定の項目 16 は使えません（menuna.dat の移動以外の項目を選んでください）"));
  statement::Statement unread;
  unread.error = QStringLiteral("読めない形式です");
  // A statement that is not ok passes its own error through to the plan.
  const importing::Plan p = importing::planImport(book, unread, {QStringLiteral("01"), std::nullopt});
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.error, QStringLiteral("読めない形式です"));
  // applyPlan refuses a plan that was not made.
  EXPECT_FALSE(importing::applyPlan(book, p).ok);
  // A rules file that cannot be read makes the plan fail, even with no lines to import.
  writeBytes(importing::kRulesFile, QByteArray("\x82\r\n"));
  EXPECT_FALSE(plan({}).ok);
}

// ---- Rules ----

TEST(ImportRules, TheLongestMatchingTextWinsAndAmongEqualsTheLaterLine) {
  // categoryOf looks for rules whose text occurs in the description. The longer text wins, so the
  // eight-character rule gives 4. The bare four-character description matches both equal-length
  // rules, and the later one, 6, wins. Only the two-character rule matches the third description,
  // giving 5. With no match the result is nullopt.
  importing::Rules rules;
  rules.rules = {{"マルエツ", 3}, {"スーパーマルエツ", 4}, {"エツ", 5}, {"マルエツ", 6}};
  EXPECT_EQ(rules.categoryOf("スーパーマルエツ本店"), 4);
  EXPECT_EQ(rules.categoryOf("マルエツ"), 6);
  EXPECT_EQ(rules.categoryOf("ホッカイドウエツ"), 5);
  EXPECT_EQ(rules.categoryOf("ガス"), std::nullopt);
}

TEST_F(ImportTest, RulesAreReadLeavingOutLinesThatAreNotRules) {
  // Only the first rule and the spaced one, trimmed to text and number, are kept. A line with no
  // comma, a non-numeric category and an empty text are dropped.
  writeLinesCrLf(importing::kRulesFile, {"ガス,6", "メモ書き", "スイドウ,x", " デンキ , 7 ", ",3"});
  const importing::Rules r = importing::Rules::read(book);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.rules, (QList<importing::Rule>{{"ガス", 6}, {"デンキ", 7}}));
}

TEST_F(ImportTest, RememberingReplacesARuleOfTheSameTextAndAddsNewOnesAtTheEnd) {
  writeLinesCrLf(importing::kRulesFile, {"ガス,6", "メモ書き"});
  QString problem;
  // The existing rule with the same text is rewritten in place as 7. The non-rule line stays where
  // it was, and the new rule goes at the end, all as one undoable action.
  ASSERT_TRUE(importing::rememberRules(book, {{"ガス", 7}, {"スイドウ", 8}}, &problem)) << problem.toStdString();
  EXPECT_EQ(bytesOf(importing::kRulesFile), crlf({"ガス,7", "メモ書き", "スイドウ,8"}));
  EXPECT_EQ(ledger::undoName(book), QStringLiteral("取込規則の保存"));
}

TEST_F(ImportTest, ARuleThatCannotBeKeptIsRefusedAndNothingIsWritten) {
  const struct {
    importing::Rule rule;
    QString problem;
  } cases[] = {{{"ATM", 15}, "「ATM」の項目 15 は覚えられる項目ではありません"},
               {{"ATM", 17}, "「ATM」の項目 17 は覚えられる項目ではありません"},
               {{"A,B", 3}, "覚える文字「A,B」に「,」や改行は使えません"},
               {{"", 3}, "覚える文字が空です"}};
  // Each batch holds one good rule and one bad rule. The whole batch is refused with the bad
  // rule's problem, and the rules file is never created.
  for (const auto& c : cases) {
    QString problem;
    EXPECT_FALSE(importing::rememberRules(book, {{"ガス", 6}, c.rule}, &problem));
    EXPECT_EQ(problem, c.problem);
    EXPECT_FALSE(exists(importing::kRulesFile));
  }
}

TEST_F(ImportTest, ARememberedCategoryIsTheRuleOfTheNextImport) {
  // A remembered category is written with the line's full description as its text. The next plan
  // finds it as a Rule, not as something learned.
  importing::Plan p = plan({line(1, may(7), QStringLiteral("トウキヨウガス"), 4000)});
  ASSERT_TRUE(importing::setCategory(p, 0, 6));
  ASSERT_TRUE(importing::setRemember(p, 0, true));
  ASSERT_TRUE(importing::applyPlan(book, p).ok);
  EXPECT_EQ(bytesOf(importing::kRulesFile), crlf({"トウキヨウガス,6"}));
  const importing::Plan next = plan({line(1, may(8), QStringLiteral("トウキヨウガス"), 3900)});
  EXPECT_EQ(next.lines[0].category, 6);
  EXPECT_EQ(next.lines[0].source, CategorySource::Rule);
}

TEST_F(ImportTest, TheRulesFileIsADataFileThatBackupsHold) {
  writeLinesCrLf(importing::kRulesFile, {"ガス,6"});
  // The rules file is one of the files a backup takes. A general file write under its name fails
  // and leaves its contents as they were.
  EXPECT_TRUE(backup::bookFiles(book).contains(importing::kRulesFile));
  // Nothing but the store writes it: a report saved under its name is refused.
  EXPECT_FALSE(ledger::writeFileAt(book, importing::kRulesFile, "x").ok);
  EXPECT_EQ(bytesOf(importing::kRulesFile), crlf({"ガス,6"}));
}
