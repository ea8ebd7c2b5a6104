// quilmo-cli report --format csv|json and quilmo-cli balances: the year charts' numbers for
// scripts, read back and held against the report and the carry-over chain.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/app.h"
#include "cli/clibooktest.h"
#include "common/testsupport.h"
#include "ledger/numbers.h"
#include "report/report_logic.h"

namespace {

// Today is 2025-02-10. G00 files are cash and G01 the bank: November ends at 1000 − 200 + 3000 =
// 3800 cash and 5000 − 3000 + 20000 = 22000 in the bank, and December's cash at 3800 − 800 − 1234
// = 1766.
class YearCliTest : public CliBookTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setToday(2025, 2, 10);
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    writeLinesCrLf("口座名.dat", {"銀行"});
    // Across a year end, with a transfer, a carry-over and an unreadable line in January.
    writeLinesCrLf("G002411.d20", {"1101繰越,1, 1000", "1105パン,2, 200", "1110引出<銀行,16, 3000"});
    writeLinesCrLf("G012411.d20", {"1101繰越,1, 5000", "1110引出>現金,15, 3000", "1125給料,1, 20000"});
    writeLinesCrLf("G002412.d20", {"1201繰越,1, 3800", "1202米,2, 800", "1203電気,4, 1234"});
    writeLinesCrLf("G012412.d20", {"1201繰越,1, 22000"});
    writeLinesCrLf("G002501.d20", {"0101繰越,1, 1766", "0102本,5, 66", "0103壊れた行", "0104本,5, 999"});
  }
  // Category names in menu order, taken from the first field of each menu line, so category c is
  // names()[c − 1].
  QStringList names() const {
    QStringList n;
    for (const QString& line : sixteenLineMenu()) n.append(line.section(',', 0, 0));
    return n;
  }
};

// The CSV rows read back give the subtotal report's numbers, every category of every month.
TEST_F(YearCliTest, ReportCsvReadsBackAsTheSubtotalReport) {
  // One header plus 14 categories for each of the four months: 1 + 56 = 57 rows.
  ASSERT_EQ(run({"report", "--from", "2024-11", "--to", "2025-02", "--layout", "subtotal", "--format", "csv"}), 0);
  const QStringList rows = out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 1 + 4 * 14);
  EXPECT_EQ(rows[0], "month,category,amount");
  EXPECT_EQ(err.count('\n'), 1) << err.toStdString();  // the unreadable line, no eight-month warning
  EXPECT_TRUE(err.contains("G002501.d20"));

  // Each CSV amount is checked against the subtotal report: category c's text line is r.lines[1 +
  // c], and month i's figure is the 9-character field starting at column 6 + 9i, so 2025-01 (i =
  // 2) starts at 24.
  const report::ReportResult r =
      report::buildReport(book, report::Range{2024, 11, 2025, 2}, report::Layout::Subtotal);
  const QStringList months{"2024-11", "2024-12", "2025-01", "2025-02"};
  for (int i = 0; i < 4; ++i)
    for (int c = 1; c <= 14; ++c) {
      const QStringList fields = rows[1 + i * 14 + (c - 1)].split(',');
      ASSERT_EQ(fields.size(), 3);
      EXPECT_EQ(fields[0], months[i]);
      EXPECT_EQ(fields[1], names()[c - 1]);
      EXPECT_EQ(fields[2].toDouble(), ledger::numberReading(r.lines[1 + c].mid(6 + 9 * i, 9))) << i << " " << c;
    }
  // Spot checks: December's category 2 is 800, and January's category 5 is 66, because the 999
  // after the unreadable line is not counted.
  EXPECT_EQ(rows[1 + 14 + 1], "2024-12," + names()[1] + ",800");
  EXPECT_EQ(rows[1 + 28 + 4], "2025-01," + names()[4] + ",66");
}

TEST_F(YearCliTest, ReportJsonHasTheSameRowsAsTheCsv) {
  ASSERT_EQ(run({"report", "--from", "2024-11", "--to", "2025-02", "--format", "csv"}), 0);
  const QStringList csv = out.split('\n', Qt::SkipEmptyParts).mid(1);
  ASSERT_EQ(run({"report", "--from", "2024-11", "--to", "2025-02", "--layout", "subtotal", "--format", "json"}), 0);
  QJsonParseError e;
  const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8(), &e);
  ASSERT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString();
  const QJsonArray rows = doc.array();
  QStringList asCsv;
  for (const QJsonValue& v : rows) {
    const QJsonObject o = v.toObject();
    // Amounts are printed in 'g' form with 15 significant digits, so whole numbers come out as in
    // the CSV, without a decimal point.
    asCsv.append(QStringLiteral("%1,%2,%3")
                     .arg(o["month"].toString(), o["category"].toString(), QString::number(o["amount"].toDouble(), 'g', 15)));
  }
  EXPECT_EQ(asCsv, csv);
}

// Fourteen months of fourteen categories plus the header make 197 lines, and the long-range
// warning must be absent.
TEST_F(YearCliTest, ReportFormsOverMoreThanEightMonthsAreNotWarned) {
  ASSERT_EQ(run({"report", "--from", "2024-01", "--to", "2025-02", "--format", "csv"}), 0);
  EXPECT_EQ(out.count('\n'), 1 + 14 * 14);
  EXPECT_FALSE(err.contains(report::kRangeTooLong));
}

TEST_F(YearCliTest, BalancesCsvFollowsTheCarryOverChain) {
  // The output ends with a newline, hence the empty last entry; October has no files and shows 0,
  // and each month gets a 合計 row, e.g. 3800 + 22000 = 25800 for November.
  ASSERT_EQ(run({"balances", "--from", "2024-10", "--to", "2025-02", "--format", "csv"}), 0);
  // January's cash file stops at its unreadable line: its month carries December's balance.
  EXPECT_EQ(out.split('\n'), (QStringList{"month,account,balance",
                                          "2024-10,現金,0", "2024-10,銀行,0", "2024-10,合計,0",
                                          "2024-11,現金,3800", "2024-11,銀行,22000", "2024-11,合計,25800",
                                          "2024-12,現金,1766", "2024-12,銀行,22000", "2024-12,合計,23766",
                                          "2025-01,現金,1766", "2025-01,銀行,22000", "2025-01,合計,23766",
                                          "2025-02,現金,1766", "2025-02,銀行,22000", "2025-02,合計,23766", ""}));
  EXPECT_TRUE(err.contains("G002501.d20")) << err.toStdString();
  // November's and December's ends are the carry-overs of the next months' files.
  EXPECT_TRUE(textOf("G002412.d20").startsWith("1201繰越,1, 3800"));
  EXPECT_TRUE(textOf("G002501.d20").startsWith("0101繰越,1, 1766"));
}

TEST_F(YearCliTest, BalancesTextByDefault) {
  ASSERT_EQ(run({"balances", "--from", "2024-12", "--to", "2024-12"}), 0);
  // Text output is one line per month, with thousands commas and 円 after each amount.
  EXPECT_EQ(out, "2024-12  現金 1,766円  銀行 22,000円  合計 23,766円\n");
}

// One refused command and the exact standard-error text expected for it.
struct Refusal {
  QStringList args;
  QString message;
};

// Each row must exit with kCannotRun and print nothing to standard output; the reversed range uses
// the report's own refusal text.
TEST_F(YearCliTest, UsageMistakesAreRefusedWithAMessage) {
  const Refusal table[] = {
      {{"report", "--from", "2024-11", "--to", "2025-02", "--format", "xml"}, "--format は text、csv か json で指定してください\n"},
      {{"report", "--from", "2024-11", "--to", "2025-02", "--layout", "full", "--format", "csv"},
       "--format csv は --layout subtotal の合計だけを出します（--layout full とは使えません）\n"},
      {{"report", "--from", "2025-02", "--to", "2024-11", "--format", "json"}, report::kRangeRefused + "\n"},
      {{"balances", "--from", "2024-11"}, "--to YYYY-MM を指定してください（quilmo-cli balances --help）\n"},
      {{"balances", "--from", "2024-13", "--to", "2025-01"},
       "--from「2024-13」は 1990-01 から 2089-12 までの YYYY-MM の年月ではありません\n"},
      {{"balances", "--from", "2024-11", "--to", "2025-01", "--format", "json"}, "--format は text か csv で指定してください\n"},
  };
  for (const Refusal& r : table) {
    EXPECT_EQ(run(r.args), cli::kCannotRun) << r.args.join(' ').toStdString();
    EXPECT_EQ(err, r.message);
    EXPECT_EQ(out, "");
  }
}

}  // namespace
