// What the import window shows, without a window: the preview rows, the pickers' choices, the
// summary line, the column picks for a statement without a recognised header, carrying the
// user's changes into a plan made anew, and the month the main window shows after an import.
#include <gtest/gtest.h>

#include "common/testsupport.h"
#include "import/import_logic.h"
#include "import/importview_logic.h"
#include "import/statementfiles.h"
#include "ledger/accounts.h"
#include "ledger/datastore.h"

using namespace importing;
using stmtfiles::u;

// Lets gtest print a QString in failure messages as quoted text instead of raw bytes.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Accounts by position: index 0 is account "00", 1 is "01" and so on, as the transfer cells and
// partner choices below show. The empty entry at index 2 is a number with no account.
const QStringList kAccounts{u("現金"), u("銀行"), QString(), u("カード")};

// Builds a plan line with only the statement fields set. The product is derived from the
// description the same way the importer does it. The text "record N" is what the row's tip must
// show.
PlanLine line(int number, QDate date, const char* description, qint64 amount, statement::Direction direction) {
  PlanLine l;
  l.number = number;
  l.text = u("record %1").arg(number);
  l.date = date;
  l.description = u(description);
  l.product = statement::productOf(l.description);
  l.amount = amount;
  l.direction = direction;
  return l;
}

// A plan of the bank account "01" made by hand: one line in each of the states and looks.
Plan handMadePlan() {
  // The lines below are set by hand, so ok is set too, as a successful plan would have it.
  Plan p;
  p.ok = true;
  p.account = QStringLiteral("01");
  p.accountName = u("銀行");
  // The first comma field of each menu line is a category's name, so categoryNames[k-1] names
  // category k. For example, the pickers test expects "1 収入" and "2 食費".
  for (const QString& menuLine : sixteenLineMenu()) p.categoryNames.append(menuLine.section(QLatin1Char(','), 0, 0));
  // A learned category shows "学習" in the source column. The line can be changed, but it does not
  // offer 覚える.
  PlanLine learned = line(2, QDate(2024, 5, 3), "ﾃﾞﾝｷﾀﾞｲ", 5400, statement::Direction::Out);
  learned.category = 3;
  learned.categoryName = u("支出Ｄ");
  learned.source = CategorySource::Learned;
  // A category chosen by the user shows "変更". Money in puts 250,000 in the in column. It is the
  // only line whose row offers 覚える.
  PlanLine salary = line(3, QDate(2024, 5, 25), "給与", 250000, statement::Direction::In);
  salary.category = 1;
  salary.categoryName = u("収入");
  salary.source = CategorySource::User;
  salary.remember = true;
  // An already present line shows "既にあります" and is dimmed, yet its category can still be changed.
  PlanLine present = line(4, QDate(2024, 5, 10), "パン", 1234, statement::Direction::Out);
  present.category = 2;
  present.categoryName = u("食費");
  present.source = CategorySource::Rule;
  present.state = State::Present;
  // Partner "03" is looked up by position in kAccounts, so the transfer cell reads "→ カード".
  PlanLine transfer = line(5, QDate(2024, 5, 12), "ATM", 10000, statement::Direction::Out);
  transfer.category = 15;
  transfer.categoryName = u("移動出");
  transfer.source = CategorySource::User;
  transfer.transferPartner = QStringLiteral("03");
  // A refund is money back, so 150 lands in the in column. Unticked, it shows "取り込まない" and is
  // dimmed. With no source set, its source shows "既定".
  PlanLine unticked = line(6, QDate(2024, 5, 20), "ｶｰﾄﾞ ﾍﾝｷﾝ", 150, statement::Direction::Refund);
  unticked.category = 14;
  unticked.categoryName = u("支出Ｏ");
  unticked.ticked = false;
  unticked.state = State::Unticked;
  // A refused line has no date and no amount. Its row shows only the description and "取り込めません："
  // followed by the reason, and nothing in it can be changed.
  PlanLine refused = line(7, QDate(), "謎", 0, statement::Direction::Out);
  refused.state = State::Refused;
  refused.reason = u("日付「2024/02/30」は暦にない日です");
  // The order matters: the expected rows below and the month test's lines[2] and lines[3] count on
  // it.
  p.lines = {learned, salary, present, transfer, unticked, refused};
  return p;
}

}  // namespace

TEST(ImportView, EachRowShowsItsLineAndStateAndOffersWhatCanBeChanged) {
  const Plan plan = handMadePlan();
  // The cells are: tick, date, description, product, out, in, category, source, transfer, remember
  // tick, state. The two tick cells are always empty text, because their values are in ticked and
  // remember.
  const struct {
    const char* cells;  // every column but the two ticks, joined with "|"
    bool ticked, remember, canChange, canRemember;
    RowLook look;
  } expected[] = {
      {"|2024/05/03|ﾃﾞﾝｷﾀﾞｲ|デンキダイ|5,400||支出Ｄ|学習|||追加", true, false, true, false, RowLook::Normal},
      {"|2024/05/25|給与|給与||250,000|収入|変更|||追加", true, true, true, true, RowLook::Normal},
      {"|2024/05/10|パン|パン|1,234||食費|規則|||既にあります", true, false, true, false, RowLook::Dimmed},
      {"|2024/05/12|ATM|ATM|10,000||移動出||→ カード||追加", true, false, true, false, RowLook::Normal},
      {"|2024/05/20|ｶｰﾄﾞ ﾍﾝｷﾝ|カード ヘンキン||150|支出Ｏ|既定|||取り込まない", false, false, true, false,
       RowLook::Dimmed},
      {"||謎|謎|||||||取り込めません：日付「2024/02/30」は暦にない日です", true, false, false, false,
       RowLook::Refused},
  };
  // Checked first so that expected[i] cannot run past the table.
  ASSERT_EQ(plan.lines.size(), std::size(expected));
  for (int i = 0; i < plan.lines.size(); ++i) {
    const PreviewRow r = previewRow(plan, i, kAccounts);
    // An ASSERT, so that a short row stops the test before the cells are joined or indexed.
    ASSERT_EQ(r.cells.size(), PreviewColumnCount);
    EXPECT_EQ(r.cells.join(QLatin1Char('|')), u(expected[i].cells)) << "row " << i;
    EXPECT_EQ(r.ticked, expected[i].ticked) << "row " << i;
    EXPECT_EQ(r.remember, expected[i].remember) << "row " << i;
    EXPECT_EQ(r.canChangeCategory, expected[i].canChange) << "row " << i;
    // Both flags follow one rule in this table: only the refused row offers neither.
    EXPECT_EQ(r.canMarkTransfer, expected[i].canChange) << "row " << i;
    EXPECT_EQ(r.canRemember, expected[i].canRemember) << "row " << i;
    EXPECT_EQ(r.look, expected[i].look) << "row " << i;
    // The tip uses the line's own number in the statement (2 to 7 here), not the row index.
    EXPECT_EQ(r.tip, u("明細の %1 行目：record %1").arg(plan.lines[i].number)) << "row " << i;
  }
  // A transfer in names the account the money came from; a row past the end is empty.
  Plan in = plan;
  // The salary line is money in, so its partner is shown with "←" as the account the money came
  // from.
  in.lines[1].transferPartner = QStringLiteral("00");
  EXPECT_EQ(previewRow(in, 1, kAccounts).cells[ColTransfer], u("← 現金"));
  // Index 6 is one past the last of the six lines. It gives an empty row rather than failing.
  EXPECT_TRUE(previewRow(plan, 6, kAccounts).cells.isEmpty());
  EXPECT_EQ(previewHeader().size(), PreviewColumnCount);
}

// Only the first fourteen menu names are offered, each labelled "number name" with the number as
// the value.
TEST(ImportView, PickersOfferCategoriesOneToFourteenAndEveryOtherAccount) {
  const Plan plan = handMadePlan();
  const QList<Choice> categories = categoryChoices(plan);
  ASSERT_EQ(categories.size(), 14);
  EXPECT_EQ(categories.first(), (Choice{u("1 収入"), "1"}));
  EXPECT_EQ(categories[1], (Choice{u("2 食費"), "2"}));
  EXPECT_EQ(categories.last(), (Choice{u("14 支出Ｏ"), "14"}));
  // Not the plan's own account "01", not the blank line of the account list.
  EXPECT_EQ(partnerChoices(plan, kAccounts),
            (QList<Choice>{{u("なし"), ""}, {u("現金"), "00"}, {u("カード"), "03"}}));
  // A short menu offers what it has.
  Plan shortMenu = plan;
  // With two names the picker offers two choices, not fourteen with blanks.
  shortMenu.categoryNames = {u("収入"), u("食費")};
  EXPECT_EQ(categoryChoices(shortMenu).size(), 2);
}

TEST(ImportView, TheSummarySaysTheFormatAndWhatImportingWouldDo) {
  statement::Statement csv;
  csv.ok = true;
  csv.encoding = QStringLiteral("CP932");
  // "6 行" counts the statement's lines, not the plan's.
  csv.lines.resize(6);
  const Plan plan = handMadePlan();
  // The figures given to summaryText are counted from handMadePlan's six lines.
  EXPECT_EQ(previewSummary(csv, plan), u("CSV（CP932）・6 行　取り込むと：") + summaryText(3, 2, 1));
  // Records left out (0 yen, card-holder and total lines) are counted apart.
  csv.leftOut.resize(2);
  EXPECT_EQ(previewSummary(csv, plan),
            u("CSV（CP932）・6 行（ほかに 0 円・カードの名義・合計の行 2 行を除外）　取り込むと：") + summaryText(3, 2, 1));
  // What the reader decided is said after it, one line each.
  csv.leftOut.clear();
  // The sign note comes first, then each note, each on its own line after the summary.
  csv.signNote = u("金額の向きを残高の動きから決めました（正が入金、負が出金）");
  csv.notes = QStringList{u("1件目：TRNTYPE は DEBIT、金額は 300 です。TRNTYPE に従い出金にしました")};
  EXPECT_EQ(previewSummary(csv, plan), u("CSV（CP932）・6 行　取り込むと：") + summaryText(3, 2, 1) +
                                           u("\n金額の向きを残高の動きから決めました（正が入金、負が出金）"
                                             "\n1件目：TRNTYPE は DEBIT、金額は 300 です。TRNTYPE に従い出金にしました"));
  statement::Statement ofx;
  ofx.ok = true;
  ofx.format = statement::Format::Ofx;
  // A plan that failed gets no "取り込むと：" part. An OFX statement shows no encoding after its format.
  Plan failed;
  failed.error = u("口座 05 はありません");
  ofx.lines.resize(2);
  EXPECT_EQ(previewSummary(ofx, failed), u("OFX・2 行"));
}

TEST(ImportView, ColumnPicksMakeColumnsOrSayWhatIsMissing) {
  // Choice 0 is "（なし）", and choice k names column k. An empty header shows only the number, and a
  // long one is cut short with "…".
  EXPECT_EQ(columnChoices({u("年月日"), u(""), u("とても長いお店の名前の列の見出しです")}),
            (QStringList{u("（なし）"), u("1列目：年月日"), u("2列目"), u("3列目：とても長いお店の名前の列の見出…")}));
  // The picks are, in order: date, description, out, in, amount. Pick k means column k-1, and 0
  // means none. For example, {2, 1, 0, 3, 0} gives date 1, description 0, in 2.
  const struct {
    ColumnPicks picks;
    std::optional<statement::Columns> columns;
    const char* problem;
  } cases[] = {
      {{1, 2, 3, 4, 0}, statement::Columns{.date = 0, .description = 1, .out = 2, .in = 3}, ""},
      {{2, 1, 0, 3, 0}, statement::Columns{.date = 1, .description = 0, .in = 2}, ""},
      {{1, 3, 0, 0, 2}, statement::Columns{.date = 0, .description = 2, .amount = 1}, ""},
      {{0, 2, 3, 4, 0}, std::nullopt, "日付の列を選んでください"},
      {{1, 0, 3, 4, 0}, std::nullopt, "摘要の列を選んでください"},
      {{1, 2, 0, 0, 0}, std::nullopt, "金額の列（出金・入金、または金額（一つの列））を選んでください"},
      {{1, 2, 3, 0, 4}, std::nullopt, "金額は「出金」「入金」の列か「金額（一つの列）」のどちらかで選んでください"},
      {{1, 2, 2, 0, 0}, std::nullopt, "2列目が二度選ばれています"},
  };
  for (const auto& c : cases) {
    // Starts non-empty, so a success is seen to clear the problem, not leave it as it was.
    QString problem = QStringLiteral("before");
    const auto columns = columnsFromPicks(c.picks, &problem);
    EXPECT_EQ(columns, c.columns) << c.problem;
    EXPECT_EQ(problem, c.columns ? QString() : u(c.problem));
    if (columns) {
      // picksOf turns columns back into picks. Reading them again must give the same columns, and
      // a null problem pointer is accepted.
      const ColumnPicks back = picksOf(*columns);
      EXPECT_EQ(columnsFromPicks(back, nullptr), columns);
    }
  }
}

// A year is offered when any line's date was written with only a month and day. Full years,
// eight-digit dates and era years need no year. An impossible day does not count as a date without
// a year.
TEST(ImportView, TheYearIsOfferedForAStatementWithDatesWrittenWithoutOne) {
  const struct {
    const char* name;
    QByteArray bytes;
    bool offered;
  } cases[] = {
      {"month and day in Japanese", stmtfiles::cp932("利用日,利用店名,利用金額\r\n4月30日,パン屋,300\r\n"), true},
      {"month/day", stmtfiles::utf8("日付,摘要,金額\n10/28,パン屋,-300\n"), true},
      {"one of several lines", stmtfiles::utf8("日付,摘要,金額\n2024/04/03,パン屋,-300\n4/5,返品,120\n"), true},
      {"a quoted date after a quoted line break",
       stmtfiles::utf8("日付,摘要,金額\n2024/04/05,返品,120\n\"4/3\",\"パン屋\n本店\",-300\n"), true},
      {"years everywhere", stmtfiles::utf8("日付,摘要,金額\n2024/04/03,パン屋,-300\n20240405,返品,120\n"), false},
      {"era years", stmtfiles::cp932("日付,摘要,金額\r\nR6.4.3,パン屋,-300\r\n令和6年4月5日,返品,120\r\n"), false},
      {"a day that is not one is no date without a year", stmtfiles::utf8("日付,摘要,金額\n2024/02/30,パン屋,-300\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const statement::Statement st = statement::readStatement(c.bytes);
    // A statement with dates that lack a year still reads.
    ASSERT_TRUE(st.ok) << st.error.toStdString();
    EXPECT_EQ(hasDatesWithoutYear(st), c.offered);
  }
  // For OFX the answer is false, even when a line's text looks like a month and day.
  statement::Statement ofx;
  ofx.ok = true;
  ofx.format = statement::Format::Ofx;
  ofx.lines.resize(1);
  ofx.lines[0].date = QDate(2024, 4, 3);
  ofx.lines[0].text = u("4/3");
  EXPECT_FALSE(hasDatesWithoutYear(ofx));
}

TEST(ImportView, TheAmountSignPickerStandsForNoSignOrOneOfTheTwo) {
  // Choice 0 is no sign, 1 is Card and 2 is Bank. The pairs are checked both ways.
  const std::pair<int, std::optional<statement::AmountSign>> choices[] = {
      {0, std::nullopt}, {1, statement::AmountSign::Card}, {2, statement::AmountSign::Bank}};
  for (const auto& [choice, sign] : choices) {
    EXPECT_EQ(signOfChoice(choice), sign) << choice;
    EXPECT_EQ(choiceOfSign(sign), choice) << choice;
  }
  // An index outside the picker gives no sign.
  EXPECT_EQ(signOfChoice(-1), std::nullopt);
}

TEST(ImportView, TheMainWindowKeepsItsMonthWhenLinesWentIntoItElseShowsTheNewest) {
  ApplyResult done;
  done.ok = true;
  const Plan plan = handMadePlan();
  done.lines = plan.lines;  // added: 2024/05/03, 05/25, 05/12; not the present, unticked, refused ones
  // This moves the present line to March. March must not appear, which shows that lines that were
  // not added are skipped.
  done.lines[2].date = QDate(2024, 3, 9);  // present: not counted
  done.lines[3].date = QDate(2024, 4, 30);
  const auto may = ledger::YearMonth::of(2024, 5);
  const auto april = ledger::YearMonth::of(2024, 4);
  // The result is sorted oldest first, with no repeats: April from 04/30, and May once for 05/03
  // and 05/25.
  const QList<ledger::YearMonth> months = addedMonths(done);
  EXPECT_EQ(months, (QList<ledger::YearMonth>{*april, *may}));
  // April received lines, so it stays shown.
  EXPECT_EQ(monthToShow(months, april), april);
  // June received none, so the newest added month, May, is shown.
  EXPECT_EQ(monthToShow(months, ledger::YearMonth::of(2024, 6)), may);
  EXPECT_EQ(monthToShow(months, std::nullopt), may);
  // With nothing added, no month is picked, even when May was on show.
  EXPECT_EQ(monthToShow({}, may), std::nullopt);
}

// Carrying the user's changes needs real plans of a book.
class CarryChoicesTest : public DataDirTest {};

TEST_F(CarryChoicesTest, ChangesSurviveAPlanForAnotherAccountAndAnImport) {
  // The plans below are made for account "01" (銀行) and account "02" (カード).
  writeLinesCrLf(ledger::kAccountListFile, {u("銀行"), u("カード")});
  writeLinesCrLf(ledger::kMenuFile, sixteenLineMenu());
  writeLinesCrLf(QStringLiteral("G012405.d20"), {u("0501繰越,1,100000")});
  // The files were written directly, so the book's cached listing is dropped to make planning see
  // them.
  ledger::forgetListing(book);
  const statement::Statement st = statement::readStatement(stmtfiles::cp932(
      "日付,摘要,出金,入金\r\n"
      "2024/05/03,ﾃﾞﾝｷﾀﾞｲ,5400,\r\n"
      "2024/05/10,ATM,10000,\r\n"
      "2024/05/20,ｺﾝﾋﾞﾆ,300,\r\n"
      "2024/05/25,ｷﾕｳﾖ,,250000\r\n"));
  ASSERT_TRUE(st.ok) << st.error.toStdString();
  Plan bank = planImport(book, st, {QStringLiteral("01"), std::nullopt});
  ASSERT_TRUE(bank.ok) << bank.error.toStdString();
  ASSERT_EQ(bank.lines.size(), 4);
  ASSERT_TRUE(setCategory(bank, 0, 3));
  setRemember(bank, 0, true);
  // Category 5 is set before the transfer mark, so it is the category that must come back when the
  // mark is removed.
  ASSERT_TRUE(setCategory(bank, 1, 5));
  setTransfer(bank, 1, QStringLiteral("02"));  // to the card account
  setTicked(bank, 2, false);

  // The same statement planned for the card account: the transfer to itself is dropped.
  Plan card = planImport(book, st, {QStringLiteral("02"), std::nullopt});
  ASSERT_TRUE(card.ok);
  // carryChoices(target, from, carryRemember) copies the user's changes line by line. Here a
  // partner equal to the target's own account is dropped, while category 5 stays.
  carryChoices(card, bank, true);
  EXPECT_EQ(card.lines[0].category, 3);
  EXPECT_EQ(card.lines[0].source, CategorySource::User);
  EXPECT_TRUE(card.lines[0].remember);
  EXPECT_EQ(card.lines[1].transferPartner, std::nullopt);
  EXPECT_EQ(card.lines[1].category, 5);
  EXPECT_FALSE(card.lines[2].ticked);
  EXPECT_EQ(card.lines[2].state, State::Unticked);
  // The untouched last line keeps the state planning gave it.
  EXPECT_EQ(card.lines[3].state, State::Add);

  // Planned anew for the bank after an import: 覚える is not carried when asked not to.
  Plan again = planImport(book, st, {QStringLiteral("01"), std::nullopt});
  carryChoices(again, bank, false);
  EXPECT_EQ(again.lines[0].category, 3);
  EXPECT_FALSE(again.lines[0].remember);
  EXPECT_EQ(again.lines[1].transferPartner, std::optional<QString>(QStringLiteral("02")));
  EXPECT_FALSE(again.lines[2].ticked);
  // The category chosen before the line was marked a transfer comes back when the mark goes.
  setTransfer(again, 1, std::nullopt);
  EXPECT_EQ(again.lines[1].category, 5);
  EXPECT_EQ(again.lines[1].source, CategorySource::User);
  // The line is marked again, so the carried plan matches the first one. Its ledger text, partner
  // line and state must then be the same as the bank plan's.
  setTransfer(again, 1, QStringLiteral("02"));
  for (int i = 0; i < again.lines.size(); ++i) {
    EXPECT_EQ(again.lines[i].ledgerLine, bank.lines[i].ledgerLine) << i;
    EXPECT_EQ(again.lines[i].partnerLine, bank.lines[i].partnerLine) << i;
    EXPECT_EQ(again.lines[i].state, bank.lines[i].state) << i;
  }
}

TEST_F(CarryChoicesTest, AChosenCategoryGoesToTheOtherLinesOfTheProductNotChosenByTheUser) {
  writeLinesCrLf(ledger::kAccountListFile, {u("銀行")});
  writeLinesCrLf(ledger::kMenuFile, sixteenLineMenu());
  writeLinesCrLf(QStringLiteral("G012405.d20"), {u("0501繰越,1,100000")});
  ledger::forgetListing(book);
  const statement::Statement st = statement::readStatement(stmtfiles::cp932(
      "日付,摘要,出金,入金\r\n"
      "2024/05/01,ｺﾝﾋﾞﾆ,300,\r\n"
      "2024/05/02,ｺﾝﾋﾞﾆ,400,\r\n"
      "2024/05/03,ｺﾝﾋﾞﾆ,,150\r\n"
      "2024/05/04,ｺﾝﾋﾞﾆ,500,\r\n"
      "2024/05/05,ｺﾝﾋﾞﾆ,600,\r\n"
      "2024/05/06,ﾊﾟﾝ,200,\r\n"));
  ASSERT_TRUE(st.ok) << st.error.toStdString();
  Plan plan = planImport(book, st, {QStringLiteral("01"), std::nullopt});
  ASSERT_TRUE(plan.ok) << plan.error.toStdString();
  ASSERT_TRUE(setCategory(plan, 3, 5));         // chosen by the user before
  setTransfer(plan, 4, QStringLiteral("00"));  // a transfer
  const Plan before = plan;

  // A transfer category is not chosen this way: nothing changes.
  EXPECT_EQ(chooseCategory(plan, 0, 15), QList<int>());
  EXPECT_EQ(plan.lines[0].category, before.lines[0].category);
  // An index past the lines also changes nothing.
  EXPECT_EQ(chooseCategory(plan, 9, 2), QList<int>());

  EXPECT_EQ(chooseCategory(plan, 0, 2), (QList<int>{0, 1}));
  const struct {
    int category;
    CategorySource source;
  } expected[] = {
      {2, CategorySource::User},     // chosen
      {2, CategorySource::User},     // the same product, out: follows
      {1, CategorySource::Default},  // money in: not the same direction
      {5, CategorySource::User},     // chosen by the user before: kept
      {15, CategorySource::Default}, // a transfer: kept
      {14, CategorySource::Default}, // another product
  };
  ASSERT_EQ(plan.lines.size(), std::size(expected));
  for (int i = 0; i < plan.lines.size(); ++i) {
    EXPECT_EQ(plan.lines[i].category, expected[i].category) << i;
    EXPECT_EQ(plan.lines[i].source, expected[i].source) << i;
  }
  // The follower's ledger line is rebuilt with category 2 and the product's full-width spelling.
  EXPECT_EQ(plan.lines[1].ledgerLine, u("0502コンビニ,2, 400"));
}
