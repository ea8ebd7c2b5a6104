// The budget against actual view: list rows, scale and bars, breakdown, month stepping, and the
// reading of a month whose files are missing, cut short or named by a month that is no month.
#include <gtest/gtest.h>

#include <QFile>

#include "analysis/budgetview_logic.h"
#include "analysis/printers.h"
#include "common/testsupport.h"
#include "ledger/datastore.h"

using namespace analysis;

namespace {

// The budget lines for the sixteen-line menu with these amounts (categories 1 to 16).
QStringList budgetFor(const QList<int>& amounts) {
  QStringList lines;
  const QStringList menu = sixteenLineMenu();
  for (int i = 0; i < menu.size(); ++i)
    lines.append(menu[i].section(QLatin1Char(','), 0, 0) + QLatin1Char(',') +
                 (i < amounts.size() ? QString::number(amounts[i]) : QString()));
  return lines;
}

}  // namespace

class BudgetViewTest : public DataDirTest {
 protected:
  // A small book of two accounts in May 2024: cash with a carry-over line, income, spending, a
  // transfer to the bank and a product holding "繰越"; the bank with its carry-over line in the
  // plain form, the transfer's partner line and spending; the card without a file this month.
  void writeBook() {
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金"), QStringLiteral("カード")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
    writeLinesCrLf(QStringLiteral("yosan.d20"),
                   budgetFor({300000, 50000, 20000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000}));
    writeLinesCrLf(QStringLiteral("G002405.d20"),
                   {QStringLiteral("0501繰越,1, 10000"), QStringLiteral("0503パン,2, 1200"),
                    QStringLiteral("0505給料,1, 250000"), QStringLiteral("0510振替>普通預金,15, 3000"),
                    QStringLiteral("0512繰越品セール,2, 800"), QStringLiteral("0520スーパー,2, 4500")});
    writeLinesCrLf(QStringLiteral("G012405.D20"),
                   {QStringLiteral("0501繰越,1,50000"), QStringLiteral("0510振替<現金,16, 3000"),
                    QStringLiteral("0515電気,3, 7000"), QStringLiteral("0525スーパー,2, 2300")});
  }
};

TEST_F(BudgetViewTest, ListRowsOfASmallBook) {
  writeBook();
  const BudgetView view = readBudgetView(book, ledger::YearMonth::fromYymm(QStringLiteral("2405")), 32);
  ASSERT_TRUE(view.failure.isEmpty()) << view.failure.toStdString();
  EXPECT_TRUE(view.notices.isEmpty());
  QStringList expected{QStringLiteral("収    300000  250000"), QStringLiteral("食     50000    8000"),
                       QStringLiteral("支出    20000    7000")};
  for (int i = 4; i <= 14; ++i) expected.append(QStringLiteral("支出     5000       0"));
  expected.append(QStringLiteral("支出計  125000   15000"));
  EXPECT_EQ(categoryRows(view), expected);
  // Transfers are summed into their own categories, shown nowhere and not part of the total.
  EXPECT_EQ(view.actuals.value(15), 3000);
  EXPECT_EQ(view.actuals.value(16), 3000);
  EXPECT_EQ(view.actuals.value(0), 15000);
  EXPECT_EQ(view.budgets.value(0), 125000);
}

TEST_F(BudgetViewTest, BreakdownRowsGroupedByAccount) {
  writeBook();
  struct Case {
    int numx;
    QStringList rows;
  };
  const Case cases[] = {
      {1, {QStringLiteral("[現金]"), QStringLiteral(" 0505給料( 250000)")}},
      {2,
       {QStringLiteral("[現金]"), QStringLiteral(" 0503パン( 1200)"), QStringLiteral(" 0520スーパー( 4500)"),
        QStringLiteral("[普通預金]"), QStringLiteral(" 0525スーパー( 2300)")}},
      {3, {QStringLiteral("[普通預金]"), QStringLiteral(" 0515電気( 7000)")}},
      {4, {}},
      {15, {}},  // the "支出計" row asks for category 15, which is never listed
      {16, {}},
  };
  for (const Case& c : cases) {
    const Breakdown b = breakdownRows(book, ledger::YearMonth::fromYymm(QStringLiteral("2405")), c.numx, 32);
    EXPECT_TRUE(b.failure.isEmpty());
    EXPECT_EQ(b.rows, c.rows) << "category " << c.numx;
  }
}

TEST_F(BudgetViewTest, ABreakdownAccountPastTheListsEndIsNamedByItsNumber) {
  writeBook();
  writeLinesCrLf(QStringLiteral("G052405.d20"), {QStringLiteral("0507文具,3, 300")});
  EXPECT_EQ(breakdownRows(book, ledger::YearMonth::fromYymm(QStringLiteral("2405")), 3, 32).rows,
            (QStringList{QStringLiteral("[普通預金]"), QStringLiteral(" 0515電気( 7000)"), QStringLiteral("[口座05]"),
                         QStringLiteral(" 0507文具( 300)")}));
}

TEST_F(BudgetViewTest, CategoryRowTexts) {
  struct Case {
    QString name;
    double budget;
    double actual;
    QString row;
  };
  const Case cases[] = {
      {QStringLiteral("食費"), 50000, 48000, QStringLiteral("食     50000   48000")},
      {QStringLiteral("光熱費"), 12000, 0, QStringLiteral("光熱    12000       0")},
      {QStringLiteral("X"), -500, 3, QStringLiteral("       -500       3")},
      {QString(), 0, 0, QStringLiteral("          0       0")},
      {QStringLiteral("医療費"), 1250.5, 99999999, QStringLiteral("医療   1250.5 99999999")},
      // A number of more than eight characters keeps all of them.
      {QStringLiteral("住居費"), -10000000, 123456789, QStringLiteral("住居 -10000000 123456789")},
  };
  for (const Case& c : cases) EXPECT_EQ(categoryRow(c.name, c.budget, c.actual), c.row) << c.row.toStdString();
  EXPECT_EQ(totalRow(120000, 0), QStringLiteral("支出計  120000       0"));
  EXPECT_EQ(totalRow(-10000000, 100000000), QStringLiteral("支出計-10000000 100000000"));
}

TEST_F(BudgetViewTest, MonthCaption) {
  EXPECT_EQ(monthCaption(ledger::YearMonth::fromYymm(QStringLiteral("2405"))), QStringLiteral(" 24年05月"));
  EXPECT_EQ(monthCaption(ledger::YearMonth::fromYymm(QStringLiteral("0001"))), QStringLiteral(" 00年01月"));
  EXPECT_EQ(monthCaption(std::nullopt), QStringLiteral(" 00年00月"));
}

TEST_F(BudgetViewTest, KinstrFindsTheLastOccurrence) {
  EXPECT_EQ(positionOf(QStringLiteral("0512繰越品"), QStringLiteral("繰越")), 5);
  EXPECT_EQ(positionOf(QStringLiteral("繰越と繰越"), QStringLiteral("繰越")), 4);
  EXPECT_EQ(positionOf(QStringLiteral("0503パン"), QStringLiteral("繰越")), 0);
  EXPECT_EQ(positionOf(QString(), QStringLiteral("繰越")), 0);
  EXPECT_EQ(positionOf(QStringLiteral("繰"), QStringLiteral("繰越")), 0);
}

TEST_F(BudgetViewTest, BarsOfTheWorkedScale) {
  // Spending budget total 120000: k = 50, s = 0.5; 120000 spent is a bar of 3000 and a budget
  // of 30000 an outline of 750.
  BudgetView view;
  view.budgets = QList<double>(31, 0.0);
  view.actuals = QList<double>(31, 0.0);
  view.budgets[1] = 400000;  // income: no bars, not in the total
  view.actuals[1] = 380000;
  view.budgets[2] = 30000;
  view.budgets[3] = 90000;
  view.budgets[0] = 120000;
  view.actuals[2] = 120000;
  view.actuals[0] = 120000;
  const BarScale scale = barScale(view);
  EXPECT_TRUE(scale.fromBudget);
  EXPECT_EQ(scale.k, 50);
  EXPECT_EQ(scale.s, 0.5f);
  EXPECT_TRUE(scale.notice.isEmpty());

  Drawing expected{filledBox(1, 231, 3000, 469, kGreen), box(0, 230, 750, 470, kMagenta),
                   filledBox(1, 471, 0, 709, kGreen), box(0, 470, 2250, 710, kMagenta)};
  for (int i = 4; i <= 14; ++i) {
    const double top = 240 * i - 250;
    expected.append(filledBox(1, top + 1, 0, top + 239, kGreen));
    expected.append(box(0, top, 0, top + 240, kMagenta));
  }
  expected.append(filledBox(1, 3351, 3000, 3589, kCyan));
  expected.append(box(0, 3350, 3000, 3590, kRed));
  EXPECT_EQ(budgetBars(view, scale), expected);
}

TEST_F(BudgetViewTest, ScaleFromTheBudgetTotal) {
  struct Case {
    double total;
    int k;
  };
  // Rounded to the nearest whole number, a half to the even one; 184 is the smallest total
  // that keeps k within 16 bits.
  const Case cases[] = {{120000, 50}, {115000, 52}, {12000000, 0}, {11999999, 1}, {184, 32609},
                        {-184, -32609}, {4000000, 2}, {2400000, 2}};
  for (const Case& c : cases) {
    BudgetView view;
    view.budgets = QList<double>(31, 0.0);
    view.actuals = QList<double>(31, 0.0);
    view.budgets[0] = c.total;
    const BarScale s = barScale(view);
    EXPECT_TRUE(s.fromBudget) << c.total;
    EXPECT_EQ(s.k, c.k) << c.total;
    EXPECT_EQ(s.s, float(c.k) / 100.0f) << c.total;
  }
}

TEST_F(BudgetViewTest, WithoutABudgetTheBarsFitTheLargestAmount) {
  struct Case {
    double total;
    QString notice;
  };
  const Case cases[] = {
      {0, QStringLiteral("予算が設定されていません。棒は決算の最大額に合わせて表示しています")},
      {100, QStringLiteral("予算の合計が小さすぎるため、棒は金額の最大に合わせて表示しています")},
      {183, QStringLiteral("予算の合計が小さすぎるため、棒は金額の最大に合わせて表示しています")},
      {-183, QStringLiteral("予算の合計が小さすぎるため、棒は金額の最大に合わせて表示しています")},
  };
  for (const Case& c : cases) {
    BudgetView view;
    view.budgets = QList<double>(31, 0.0);
    view.actuals = QList<double>(31, 0.0);
    view.budgets[0] = c.total;
    view.budgets[2] = c.total;
    view.actuals[2] = 6000;
    view.actuals[3] = 3000;
    view.actuals[0] = 9000;
    const BarScale s = barScale(view);
    EXPECT_FALSE(s.fromBudget) << c.total;
    EXPECT_EQ(s.notice, c.notice) << c.total;
    const Drawing d = budgetBars(view, s);
    ASSERT_EQ(d.size(), 28);
    EXPECT_NEAR(d[0].x2, 2000, 0.01);   // category 2: 6000 of 9000
    EXPECT_NEAR(d[2].x2, 1000, 0.01);   // category 3
    EXPECT_NEAR(d[26].x2, 3000, 0.01);  // the total fills the usual length
  }
  // Nothing to draw at all: bars of no length, no division by zero.
  BudgetView empty;
  empty.budgets = QList<double>(31, 0.0);
  empty.actuals = QList<double>(31, 0.0);
  const BarScale s = barScale(empty);
  EXPECT_FALSE(s.fromBudget);
  for (const Shape& shape : budgetBars(empty, s)) EXPECT_EQ(shape.x2, 0);
}

TEST_F(BudgetViewTest, AMonthWithoutFilesShowsOnlyBudgets) {
  writeBook();
  const BudgetView view = readBudgetView(book, ledger::YearMonth::fromYymm(QStringLiteral("2406")), 32);
  ASSERT_TRUE(view.failure.isEmpty());
  EXPECT_EQ(view.actuals, QList<double>(31, 0.0));
  const QStringList rows = categoryRows(view);
  ASSERT_EQ(rows.size(), 15);
  EXPECT_EQ(rows[1], QStringLiteral("食     50000       0"));
  EXPECT_EQ(rows[14], QStringLiteral("支出計  125000       0"));
}

TEST_F(BudgetViewTest, AMonthThatIsNotFourDigitsOpensNoFile) {
  writeBook();
  // "G00" + "205" would name this file; a month of one digit must not reach it.
  writeLinesCrLf(QStringLiteral("G00205.d20"), {QStringLiteral("0503パン,2, 1200")});
  writeLinesCrLf(QStringLiteral("G00245.d20"), {QStringLiteral("0503パン,2, 1200")});
  for (const QString& ym1 : {QStringLiteral("205"), QStringLiteral("245"), QStringLiteral("24 5"), QStringLiteral("2x05"),
                             QString()}) {
    const BudgetView view = readBudgetView(book, ledger::YearMonth::fromYymm(ym1), 32);
    ASSERT_TRUE(view.failure.isEmpty());
    EXPECT_EQ(view.actuals, QList<double>(31, 0.0)) << ym1.toStdString();
    EXPECT_EQ(view.budgets.value(2), 50000);
    EXPECT_TRUE(breakdownRows(book, ledger::YearMonth::fromYymm(ym1), 2, 32).rows.isEmpty());
  }
}

TEST_F(BudgetViewTest, AnUnreadableRecordEndsItsFilesContributionAndIsReported) {
  writeBook();
  struct Case {
    QStringList lines;
    double food;  // what category 2 sums to in cash and bank together (the bank adds 2300)
    QString notice;
  };
  const Case cases[] = {
      // A product with a comma: the line has four fields; the lines after it are not counted.
      {{QStringLiteral("0503パン,2, 1200"), QStringLiteral("0504ケーキ,チーズ,2, 500"), QStringLiteral("0520スーパー,2, 4500")},
       3500,
       QStringLiteral("G002405.d20 の 2 行目が読めません（項目数が合いません）。その行から後は集計していません")},
      // Four and two fields make whole records of the rest of the file, shifted: still not counted.
      {{QStringLiteral("0503パン,2, 1200"), QStringLiteral("0504ケーキ,チーズ,2, 500"), QStringLiteral("0505,2"),
        QStringLiteral("0520スーパー,2, 4500")},
       3500,
       QStringLiteral("G002405.d20 の 2 行目が読めません（項目数が合いません）。その行から後は集計していません")},
      // A category the tables do not hold.
      {{QStringLiteral("0503パン,2, 1200"), QStringLiteral("0504ケーキ,31, 500"), QStringLiteral("0520スーパー,2, 4500")},
       3500,
       QStringLiteral("G002405.d20 に項目番号が「31」の行があります。その行から後は集計していません")},
  };
  for (const Case& c : cases) {
    writeLinesCrLf(QStringLiteral("G002405.d20"), c.lines);
    const BudgetView view = readBudgetView(book, ledger::YearMonth::fromYymm(QStringLiteral("2405")), 32);
    ASSERT_TRUE(view.failure.isEmpty());
    EXPECT_EQ(view.actuals.value(2), c.food);
    EXPECT_EQ(view.actuals.value(0), c.food + 7000);
    EXPECT_EQ(view.notices, QStringList{c.notice});
  }
  // A file that is not CP932 at all is reported and left out.
  writeBytes(QStringLiteral("G002405.d20"), QByteArray("0503\xff\xff,2, 1200\r\n"));
  const BudgetView view = readBudgetView(book, ledger::YearMonth::fromYymm(QStringLiteral("2405")), 32);
  EXPECT_EQ(view.actuals.value(2), 2300);
  ASSERT_EQ(view.notices.size(), 1);
  EXPECT_TRUE(view.notices[0].startsWith(QStringLiteral("G002405.d20 ")));
  EXPECT_TRUE(view.notices[0].endsWith(QStringLiteral("。このファイルは集計していません")));
}

TEST_F(BudgetViewTest, FilesThatStopTheView) {
  QStringList noCommaMenu = sixteenLineMenu();
  noCommaMenu[2] = QStringLiteral("支出Ｄ");
  QStringList cutBudget = budgetFor({1});
  cutBudget[15] = QStringLiteral("移動入");
  struct Case {
    const char* what;
    QString file;        // the file replaced (or removed when `lines` is empty)
    QStringList lines;
    QString failure;
  };
  const Case cases[] = {
      {"no account list", QStringLiteral("口座名.dat"), {}, QStringLiteral("err= 53\n口座名.dat がありません")},
      {"no menu", QStringLiteral("menuna.dat"), {}, QStringLiteral("err= 53\nmenuna.dat がありません")},
      {"no budget", QStringLiteral("yosan.d20"), {}, QStringLiteral("err= 53\nyosan.d20 がありません")},
      {"menu line without a comma", QStringLiteral("menuna.dat"), noCommaMenu,
       QStringLiteral("err= 5\nmenuna.dat の 3 行目に「,」がありません")},
      {"budget of fewer lines", QStringLiteral("yosan.d20"), budgetFor({1, 2, 3}).mid(0, 14),
       QStringLiteral("yosan.d20とmenu.datの項目数がちがいます")},
      {"budget of more lines", QStringLiteral("yosan.d20"), budgetFor({1}) + QStringList{QStringLiteral("余分,1")},
       QStringLiteral("yosan.d20とmenu.datの項目数がちがいます")},
      {"budget record cut short", QStringLiteral("yosan.d20"), cutBudget,
       QStringLiteral("err= 62\nyosan.d20 の最後の予算が読めません（「項目名,金額」の形ではありません）")},
  };
  for (const Case& c : cases) {
    writeBook();
    if (c.lines.isEmpty())
      QFile::remove(path(c.file));
    else
      writeLinesCrLf(c.file, c.lines);
    const BudgetView view = readBudgetView(book, ledger::YearMonth::fromYymm(QStringLiteral("2405")), 32);
    EXPECT_EQ(view.failure, c.failure) << c.what;
  }
}

TEST_F(BudgetViewTest, ABudgetWithEmptyAmountsReadsThemAsZero) {
  writeBook();
  writeLinesCrLf(QStringLiteral("yosan.d20"), budgetFor({0, 40000}).replaceInStrings(QStringLiteral(",0"), QStringLiteral(",")));
  const BudgetView view = readBudgetView(book, ledger::YearMonth::fromYymm(QStringLiteral("2405")), 32);
  ASSERT_TRUE(view.failure.isEmpty()) << view.failure.toStdString();
  EXPECT_EQ(view.budgets.value(1), 0);
  EXPECT_EQ(view.budgets.value(2), 40000);
  EXPECT_EQ(view.budgets.value(0), 40000);
}

TEST_F(BudgetViewTest, ABreakdownWithoutAnAccountListSaysSo) {
  writeBook();
  QFile::remove(path(QStringLiteral("口座名.dat")));
  const Breakdown b = breakdownRows(book, ledger::YearMonth::fromYymm(QStringLiteral("2405")), 2, 32);
  EXPECT_EQ(b.failure, QStringLiteral("口座名.datなし"));
  EXPECT_TRUE(b.rows.isEmpty());
}
