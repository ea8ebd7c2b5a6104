// The year charts' numbers: the month × category sums against the period report, the month-end
// balances against the carry-over chain, the chart series, the colours and the script forms.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/numbers.h"
#include "report/reportbook.h"
#include "yearview/yearview_logic.h"

using ledger::YearMonth;

namespace {

YearMonth ym(int y, int m) { return *YearMonth::of(y, m); }

using Table = QList<QList<double>>;  // [month][category 1..14 at 0..13]

// The sums table of the shared function, categories 1 to 14.
Table tableOf(const yearview::MonthSums& s) {
  Table t;
  for (const report::CategorySums& m : s.sums) t.append(QList<double>(m.begin() + 1, m.end()));
  return t;
}

// The numbers of a subtotal report text read back: row c's 9-character columns after its
// 6-character name field.
Table tableOfSubtotal(const QStringList& lines, int months) {
  Table t(months, QList<double>(report::kReportCategories, 0.0));
  for (int c = 1; c <= report::kReportCategories; ++c) {
    const QString& row = lines[1 + c];
    for (int i = 0; i < months; ++i) t[i][c - 1] = ledger::numberReading(row.mid(6 + 9 * i, 9));
  }
  return t;
}

}  // namespace

class YearSumsTest : public ReportTest {};

// The shared function gives the subtotal report's numbers (and its warnings) on a book across a
// year end with a transfer, carry-overs, an account past the last scanned one and a file that
// stops reading at an unreadable line.
TEST_F(YearSumsTest, MatchesTheSubtotalReportAcrossAYearEnd) {
  writeBook();
  writeLinesCrLf("G012502.d20", {"0201繰越,1, 100", "0205本,4, 300", "0206壊れた行", "0207本,4, 999"});
  const ReportResult r = report::buildReport(book, Range{2024, 11, 2025, 2}, Layout::Subtotal);
  ASSERT_TRUE(r.built());
  const yearview::MonthSums s = yearview::monthCategorySums(book, ym(2024, 11), ym(2025, 2));
  ASSERT_TRUE(s.ok) << s.error.toStdString();
  EXPECT_EQ(s.months, (QList<YearMonth>{ym(2024, 11), ym(2024, 12), ym(2025, 1), ym(2025, 2)}));
  EXPECT_EQ(tableOf(s), tableOfSubtotal(r.lines, 4));
  EXPECT_EQ(s.warnings, r.warnings);
  ASSERT_EQ(s.warnings.size(), 1);
  // The report's own reading, written out: food 4100 in November (the refund counted, the
  // transfer and the carry-overs not), only 300 of books in February (the rest after the
  // unreadable line).
  const Table t = tableOf(s);
  EXPECT_EQ(t[0][0], 250000);
  EXPECT_EQ(t[0][1], 4100);
  EXPECT_EQ(t[0][2], 500);
  EXPECT_EQ(t[3][3], 300);
  EXPECT_EQ(s.income(1), 123456789);
  EXPECT_EQ(s.spending(1), 1500 + 1234567 + 700);
}

TEST_F(YearSumsTest, AMenuTheReportRefusesIsRefusedWithTheReportsMessage) {
  writeLinesCrLf("menuna.dat", {"収入", "食費,パン"});  // a line without a comma
  const yearview::MonthSums s = yearview::monthCategorySums(book, ym(2024, 11), ym(2025, 2));
  const ReportResult r = report::buildReport(book, Range{2024, 11, 2025, 2}, Layout::Subtotal);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.error, r.error);
  EXPECT_FALSE(s.error.isEmpty());
}

// A small book whose carry-over lines chain: cash and 銀行 from October 2023; no cash file in
// March 2024 (carried), 銀行 has none after January 2024.
class YearBookTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setToday(2024, 4, 20);
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    writeLinesCrLf("口座名.dat", {"銀行", "", "カード"});
    writeLinesCrLf("G002310.d20", {"1001繰越,1, 500", "1010パン,2, 100"});             // 400
    writeLinesCrLf("G002401.d20", {"0101繰越,1, 400", "0105米,2, 1000", "0125給料,1, 30000",
                                   "0126引出<銀行,16, 2000"});                         // 31400
    writeLinesCrLf("G012401.d20", {"0101繰越,1, 9000", "0126引出>現金,15, 2000"});      // 7000
    writeLinesCrLf("G002402.d20", {"0201繰越,1, 31400", "0203電気,4, 5000", "0210外食,2, 1400"});  // 25000
    writeLinesCrLf("G002404.d20", {"0401繰越,1, 25000", "0402本,5, 2500"});             // 22500
  }
};

TEST_F(YearBookTest, BalancesFollowTheCarryOverChain) {
  const yearview::BalanceTable b = yearview::monthEndBalances(book, ym(2023, 12), ym(2024, 4));
  EXPECT_TRUE(b.warnings.isEmpty()) << b.warnings.join("|").toStdString();
  ASSERT_EQ(b.accounts.size(), 3);  // 現金, 銀行, カード (the blank line keeps カード at 03)
  EXPECT_EQ(b.accounts[0].account, "00");
  EXPECT_EQ(b.accounts[0].name, "現金");
  EXPECT_EQ(b.accounts[1].account, "01");
  EXPECT_EQ(b.accounts[2].account, "03");
  EXPECT_EQ(b.accounts[2].name, "カード");
  // December 2023 carries October (no November or December file), March carries February.
  EXPECT_EQ(b.accounts[0].balances, (QList<double>{400, 31400, 25000, 25000, 22500}));
  EXPECT_EQ(b.accounts[1].balances, (QList<double>{0, 7000, 7000, 7000, 7000}));
  EXPECT_EQ(b.accounts[2].balances, (QList<double>{0, 0, 0, 0, 0}));
  EXPECT_EQ(b.totals, (QList<double>{400, 38400, 32000, 32000, 29500}));
  // Each month's end is the carry-over of the next month's file where there is one.
  for (const auto& [month, carry] : {std::pair{ym(2024, 1), 31400.0}, std::pair{ym(2024, 3), 25000.0}})
    EXPECT_EQ(b.accounts[0].balances[b.months.indexOf(month)], carry);
}

TEST_F(YearBookTest, TheOpeningBalanceIsTheLatestEarlierFileInAnyLetterCase) {
  // カード (03): December 1999 and January 2000 (named in lower case) before the run, by the
  // century rule; May 2024 after it counts for nothing.
  writeLinesCrLf("G039912.d20", {"1201繰越,1, 100"});
  writeLinesCrLf("g030001.D20", {"0101繰越,1, 100", "0105本,1, 150"});
  writeLinesCrLf("G032405.d20", {"0501繰越,1, 7"});
  const yearview::BalanceTable b = yearview::monthEndBalances(book, ym(2023, 12), ym(2024, 4));
  EXPECT_TRUE(b.warnings.isEmpty()) << b.warnings.join("|").toStdString();
  ASSERT_EQ(b.accounts.size(), 3);
  EXPECT_EQ(b.accounts[2].balances, (QList<double>{250, 250, 250, 250, 250}));
  EXPECT_EQ(b.accounts[1].balances, (QList<double>{0, 7000, 7000, 7000, 7000}));
}

TEST_F(YearBookTest, AnUnreadableMonthCarriesTheMonthBeforeAndSaysSo) {
  writeLinesCrLf("G002402.d20", {"0201繰越,1, 31400", "0203電気,4"});
  const yearview::BalanceTable b = yearview::monthEndBalances(book, ym(2024, 1), ym(2024, 2));
  EXPECT_EQ(b.accounts[0].balances, (QList<double>{31400, 31400}));
  ASSERT_EQ(b.warnings.size(), 1);
  EXPECT_TRUE(b.warnings[0].contains("G002402.d20")) << b.warnings[0].toStdString();
}

TEST_F(YearBookTest, TheChartSeriesOfTheYear) {
  const yearview::YearCharts c = yearview::buildYearCharts(book, ym(2024, 4));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.title, "2023/05〜2024/04");
  QStringList labels;
  for (int m = 5; m <= 12; ++m) labels.append(QStringLiteral("2023/%1").arg(m, 2, 10, QLatin1Char('0')));
  for (int m = 1; m <= 4; ++m) labels.append(QStringLiteral("2024/%1").arg(m, 2, 10, QLatin1Char('0')));
  EXPECT_EQ(c.spending.monthLabels, labels);
  const QStringList menu = sixteenLineMenu();
  auto name = [&](int cat) { return menu[cat - 1].section(',', 0, 0); };
  auto at = [](std::initializer_list<std::pair<int, double>> values) {
    QList<double> v(12, 0.0);
    for (auto [i, x] : values) v[i] = x;
    return v;
  };
  // Months: 2023/10 at 5, 2024/01 at 8, 2024/02 at 9, 2024/04 at 11.
  const QList<yearview::BarSet> bars{
      {2, name(2), 0xE69F00, at({{5, 100}, {8, 1000}, {9, 1400}})},
      {4, name(4), 0x009E73, at({{9, 5000}})},
      {5, name(5), 0xF0E442, at({{11, 2500}})},
  };
  EXPECT_EQ(c.spending.bars, bars);
  EXPECT_EQ(c.spending.income, (yearview::LineSeries{"収入", yearview::kIncomeColour, at({{8, 30000}})}));
  EXPECT_EQ(c.spending.net,
            (yearview::LineSeries{"収支", yearview::kNetColour, at({{5, -100}, {8, 29000}, {9, -6400}, {11, -2500}})}));
  const double total = 100 + 1000 + 1400 + 5000 + 2500;
  const QList<yearview::Slice> slices{
      {2, name(2), 2500, 2500 / total, 0xE69F00, name(2) + " 2,500円 (25.0%)"},
      {4, name(4), 5000, 5000 / total, 0x009E73, name(4) + " 5,000円 (50.0%)"},
      {5, name(5), 2500, 2500 / total, 0xF0E442, name(5) + " 2,500円 (25.0%)"},
  };
  EXPECT_EQ(c.donut.slices, slices);
  EXPECT_EQ(c.donut.total, total);
  ASSERT_EQ(c.balance.accounts.size(), 3);
  EXPECT_EQ(c.balance.accounts[0], (yearview::LineSeries{"現金", 0xE69F00, at({{5, 400}, {6, 400}, {7, 400}, {8, 31400},
                                                                            {9, 25000}, {10, 25000}, {11, 22500}})}));
  EXPECT_EQ(c.balance.accounts[1].colour, 0x56B4E9u);
  EXPECT_EQ(c.balance.total.values, at({{5, 400}, {6, 400}, {7, 400}, {8, 38400}, {9, 32000}, {10, 32000}, {11, 29500}}));
  EXPECT_EQ(yearview::barTip(c.spending, 1, 9), "2024/02 " + name(4) + " 5,000円");
  EXPECT_EQ(yearview::lineTip(c.balance.total, c.balance.monthLabels, 11), "2024/04 合計 29,500円");
}

TEST_F(YearBookTest, AClickedCategoryListsItsLinesAsTheBreakdownDoes) {
  const yearview::CategoryLines lines = yearview::categoryLines(book, {ym(2024, 1), ym(2024, 2), ym(2024, 3)}, 2);
  EXPECT_EQ(lines.total, 2400);
  EXPECT_EQ(lines.rows, (QStringList{"2024/01", "[現金]", " 0105米( 1000)", "2024/02", "[現金]", " 0210外食( 1400)"}));
}

// The sums and the balances come from one reading of each file. Where that reading and the
// ledger's month-net reader could part (a line the report cannot place, a quoted field running
// on over a line end, bytes that are not CP932), the balances are the month-net reader's and
// the sums the report's.
class YearOnePassTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setToday(2024, 4, 20);
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    writeLinesCrLf("口座名.dat", {"銀行"});
    // Cash: the file before the months is unreadable, but January's own file makes it unneeded.
    writeBytes("G002312.d20", QByteArray("1201\x81\r\n", 7));
    // A category the report cannot place ends the report's reading (the rest is not counted);
    // the month-net reader reads all of it: 50 - 7 - 10.
    writeLinesCrLf("G002401.d20", {"0101繰越,1, 50", "0102謎,20, 7", "0103パン,2, 10"});
    // Three fields on each line, but the quote opened in the third field of the second line runs
    // on over the line end for the month-net reader.
    writeLinesCrLf("G002402.d20", {"0201繰越,1, 33", "0202電気,4,\"500", "0203外食,2, 100"});
    // 銀行: its opening from November 2023; no January file; February unreadable.
    writeLinesCrLf("G012311.d20", {"1101繰越,1, 9000"});
    writeBytes("G012402.d20", QByteArray("0201\x81\r\n", 7));
    writeLinesCrLf("G012403.d20", {"0301繰越,1, 9000", "0302引出>現金,15, 1000"});
  }
  // The month net of a file as the ledger's reader gives it.
  double ledgerNet(const QString& name) {
    const ledger::LedgerRead read = ledger::readLedger(book, name);
    EXPECT_TRUE(read.complete) << name.toStdString();
    return ledger::monthNet(read.entries);
  }
};

TEST_F(YearOnePassTest, BalancesAreTheMonthNetReadersAndSumsTheReports) {
  const yearview::BalanceTable b = yearview::monthEndBalances(book, ym(2024, 1), ym(2024, 3));
  ASSERT_EQ(b.accounts.size(), 2);
  const QList<double>& cash = b.accounts[0].balances;
  EXPECT_EQ(cash[0], 33);
  EXPECT_EQ(cash[0], ledgerNet("G002401.d20"));
  EXPECT_EQ(cash[1], ledgerNet("G002402.d20"));
  EXPECT_NE(cash[1], 33 - 500 - 100);  // the line-by-line net: the case really differs
  EXPECT_EQ(cash[2], cash[1]);         // no March file
  EXPECT_EQ(b.accounts[1].balances, (QList<double>{9000, 9000, 8000}));
  ASSERT_EQ(b.warnings.size(), 1) << b.warnings.join("|").toStdString();
  EXPECT_TRUE(b.warnings[0].contains("G012402.d20")) << b.warnings[0].toStdString();

  // The sums and their warnings are the subtotal report's.
  const yearview::MonthSums s = yearview::monthCategorySums(book, ym(2024, 1), ym(2024, 3));
  const report::ReportResult r = report::buildReport(book, report::Range{2024, 1, 2024, 3}, report::Layout::Subtotal);
  ASSERT_TRUE(r.built());
  EXPECT_EQ(tableOf(s), tableOfSubtotal(r.lines, 3));
  EXPECT_EQ(s.warnings, r.warnings);
  EXPECT_EQ(s.warnings.size(), 2);  // January stops at its second line; 銀行's February is unreadable
  EXPECT_EQ(s.sums[0][2], 0);       // January's bread comes after the line the report stops at
  EXPECT_EQ(s.sums[1][4], 500);
  EXPECT_EQ(s.sums[1][2], 100);

  // The window's one pass gives the same as the two functions apart.
  const yearview::YearCharts c = yearview::buildYearCharts(book, ym(2024, 3));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.balances.accounts[0].balances.mid(9), cash);
  EXPECT_EQ(c.balances.accounts[1].balances.mid(9), b.accounts[1].balances);
  EXPECT_EQ(c.balances.totals.mid(9), b.totals);
  EXPECT_EQ(c.sums.sums.mid(9), s.sums);
  const report::ReportResult year = report::buildReport(book, report::Range{2023, 4, 2024, 3}, report::Layout::Subtotal);
  EXPECT_EQ(c.sums.warnings, year.warnings);
}

// The lines a click lists are the lines the sums count: the report's rule, not the breakdown's
// (which leaves out every line holding "繰越"); they add up to the segment and to the slice.
class YearClickTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setToday(2024, 4, 20);
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    writeLinesCrLf("口座名.dat", {"銀行"});
    writeLinesCrLf("G002401.d20", {"0101繰越,1, 400", "0105米,2, 1000", "0106繰越し手数料,2, 110",
                                   "0110前月繰越分利息,1, 3", "0125給料,1, 30000", "0126パン,2.4, 150"});
    writeLinesCrLf("G012401.d20", {"0101繰越,1, 9000", "0107弁当,2, 500.5", "0108引出>現金,15, 2000"});
    // Account 05 has no name in the list; its line counts all the same.
    writeLinesCrLf("G052402.d20", {"0201繰越,1, 0", "0203繰越豆,2, 20", "0204壊れた行", "0205茶,2, 999"});
    writeLinesCrLf("G002402.d20", {"0201繰越,1, 31400", "0210外食,2, -40"});
  }
};

TEST_F(YearClickTest, ListsTheLinesTheSumsCountAndTheyAddUp) {
  const QList<YearMonth> months{ym(2024, 1), ym(2024, 2)};
  const yearview::CategoryLines food = yearview::categoryLines(book, months, 2);
  EXPECT_EQ(food.rows, (QStringList{"2024/01", "[現金]", " 0105米( 1000)", " 0106繰越し手数料( 110)",
                                    " 0126パン( 150)", "[銀行]", " 0107弁当( 500.5)", "2024/02", "[現金]",
                                    " 0210外食(-40)", "[口座05]", " 0203繰越豆( 20)"}));
  EXPECT_EQ(food.total, 1000 + 110 + 150 + 500.5 - 40 + 20);
  const yearview::CategoryLines income = yearview::categoryLines(book, {ym(2024, 1)}, 1);
  EXPECT_EQ(income.rows, (QStringList{"2024/01", "[現金]", " 0125給料( 30000)"}));

  // Every category of every month, and every slice of the donut, adds up.
  const yearview::YearCharts c = yearview::buildYearCharts(book, ym(2024, 2));
  ASSERT_TRUE(c.ok());
  for (int i = 0; i < c.sums.months.size(); ++i)
    for (int cat = 1; cat <= report::kReportCategories; ++cat)
      EXPECT_EQ(yearview::categoryLines(book, {c.sums.months[i]}, cat).total, c.sums.sums[i][cat])
          << c.sums.months[i].shown().toStdString() << " category " << cat;
  ASSERT_FALSE(c.donut.slices.isEmpty());
  for (const yearview::Slice& s : c.donut.slices)
    EXPECT_EQ(yearview::categoryLines(book, c.sums.months, s.category).total, s.amount) << s.name.toStdString();
}

TEST(YearColours, FixedOkabeItoThenTints) {
  const std::pair<int, unsigned> table[] = {{1, 0x000000}, {2, 0xE69F00}, {3, 0x56B4E9}, {8, 0xCC79A7},
                                            {9, 0xF2CF7F}, {10, 0xAAD9F4}, {13, 0x7FB8D8}, {14, 0xEAAE7F}};
  for (auto [category, rgb] : table) EXPECT_EQ(yearview::categoryColour(category), rgb) << category;
  QSet<unsigned> seen;
  for (int c = 2; c <= 14; ++c) seen.insert(yearview::categoryColour(c));
  EXPECT_EQ(seen.size(), 13);
}

TEST(YearImageKinds, ByTheNamesEnding) {
  const std::pair<const char*, std::optional<yearview::ImageKind>> table[] = {
      {"a.png", yearview::ImageKind::Png}, {"年間.SVG", yearview::ImageKind::Svg}, {"/tmp/x.Pdf", yearview::ImageKind::Pdf},
      {"a.jpg", std::nullopt},             {"png", std::nullopt},                 {"", std::nullopt}};
  for (auto [name, kind] : table) EXPECT_EQ(yearview::imageKindFor(name), kind) << name;
}

TEST(YearScriptForms, CsvAndJsonReadBack) {
  yearview::MonthSums s;
  s.ok = true;
  s.names = sixteenLineMenu();
  for (QString& n : s.names) n = n.section(',', 0, 0);
  s.names[1] = "食費,\"外\"";  // a name that needs quoting
  s.months = {ym(2024, 12), ym(2025, 1)};
  report::CategorySums a{}, b{};
  a[1] = 1000;
  a[2] = -12.5;
  b[14] = 7;
  s.sums = {a, b};
  const QStringList csv = yearview::sumsCsv(s).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(csv.size(), 1 + 2 * 14);
  EXPECT_EQ(csv[0], "month,category,amount");
  EXPECT_EQ(csv[1], "2024-12," + s.names[0] + ",1000");
  EXPECT_EQ(csv[2], "2024-12,\"食費,\"\"外\"\"\",-12.5");
  EXPECT_EQ(csv[28], "2025-01," + s.names[13] + ",7");
  const QJsonArray rows = QJsonDocument::fromJson(yearview::sumsJson(s)).array();
  ASSERT_EQ(rows.size(), 28);
  for (int i = 0; i < 28; ++i) {
    const QJsonObject o = rows[i].toObject();
    EXPECT_EQ(o["month"].toString(), i < 14 ? "2024-12" : "2025-01");
    EXPECT_EQ(o["category"].toString(), s.names[i % 14]);
    EXPECT_EQ(o["amount"].toDouble(), s.sums[i / 14][1 + i % 14]);
  }
}
