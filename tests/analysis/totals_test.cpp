// The balances grid rows, the totals register and the trend graph's positions.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "analysis/printers.h"
#include "analysis/totals_logic.h"
#include "common/testsupport.h"
#include "ledger/datastore.h"

using namespace analysis;

class TotalsTest : public DataDirTest {
 protected:
  void TearDown() override {
    // Some tests install a write fault hook. Clearing it here keeps the next test's writes normal,
    // and this also runs when an ASSERT ends a test early.
    ledger::setFaultHook(nullptr);
    DataDirTest::TearDown();
  }
};

namespace {

// Shapes equal within a small allowance on their coordinates.
void expectDrawing(const Drawing& actual, const Drawing& expected, double allowance) {
  // The sizes must match before the loop, so expected[i] is never read past its end when the two
  // drawings differ in length.
  ASSERT_EQ(actual.size(), expected.size());
  for (qsizetype i = 0; i < actual.size(); ++i) {
    const Shape& a = actual[i];
    const Shape& e = expected[i];
    EXPECT_EQ(int(a.kind), int(e.kind)) << "shape " << i;
    // Coordinates come out of floating-point scaling, such as the label x of 12.19, so they are
    // compared within the allowance. Radius, colour and text must match exactly.
    EXPECT_NEAR(a.x1, e.x1, allowance) << "shape " << i;
    EXPECT_NEAR(a.y1, e.y1, allowance) << "shape " << i;
    EXPECT_NEAR(a.x2, e.x2, allowance) << "shape " << i;
    EXPECT_NEAR(a.y2, e.y2, allowance) << "shape " << i;
    EXPECT_EQ(a.r, e.r) << "shape " << i;
    EXPECT_EQ(a.colour, e.colour) << "shape " << i;
    EXPECT_EQ(a.text, e.text) << "shape " << i;
  }
}

// Collects only the text shapes, in drawing order, so a test can check a graph's labels without
// their positions.
QStringList textsOf(const Drawing& d) {
  QStringList out;
  for (const Shape& s : d)
    if (s.kind == ShapeKind::Text) out.append(s.text);
  return out;
}

}  // namespace

// Each balance file, Z plus a two-digit account number, gives one row. 00 is 現金, padded with
// full-width spaces. 01 onward take the list's names, with 普通預金口座 showing as 普通預金. A number past
// the list is named 口座 plus its digits. A lower-case z is read too. The balance's leading space is
// dropped and its trailing one kept.
TEST_F(TotalsTest, BalancesRowsOfEveryAccountWithABalanceFile) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金口座"), QStringLiteral("カード")});
  writeLinesCrLf(QStringLiteral("Z00"), {QStringLiteral(" 12000 ")});
  writeLinesCrLf(QStringLiteral("z01"), {QStringLiteral("500000")});
  writeLinesCrLf(QStringLiteral("Z03"), {QStringLiteral("-3000 ")});  // past the list's end
  const Balances b = readBalances(book, 32);
  ASSERT_TRUE(b.failure.isEmpty());
  EXPECT_EQ(b.rows, (QStringList{QStringLiteral("現金　　\t12000 "), QStringLiteral("普通預金\t500000"),
                                 QStringLiteral("口座03\t-3000 "), QStringLiteral("合計 \t509000")}));
  // 12000 + 500000 - 3000 = 509000, so the file past the list's end still counts toward the total.
  EXPECT_EQ(b.total, 509000);
  EXPECT_TRUE(b.notices.isEmpty());
}

TEST_F(TotalsTest, BalancesWithoutAccountsOrFiles) {
  EXPECT_EQ(readBalances(book, 32).failure, kNoAccountList);
  // An account list that cannot be decoded as CP932 stops the balances with a message naming the
  // file.
  writeBytes(QStringLiteral("口座名.dat"), QByteArray("\xff\r\n"));
  EXPECT_EQ(readBalances(book, 32).failure, QStringLiteral("口座名.dat にShift-JIS(CP932)でない文字があります"));
  writeLinesCrLf(QStringLiteral("口座名.dat"), {});
  // An empty account list is not a failure: only the total row remains, at 0.
  const Balances none = readBalances(book, 32);
  EXPECT_TRUE(none.failure.isEmpty());
  EXPECT_EQ(none.rows, QStringList{QStringLiteral("合計 \t0")});
  EXPECT_EQ(none.total, 0);
  // A negative total in the plain form; an unreadable balance file is named and left out.
  writeLinesCrLf(QStringLiteral("Z00"), {QStringLiteral("-2500 ")});
  writeBytes(QStringLiteral("Z01"), QByteArray("\xff\xff\r\n"));
  // Only Z00 counts. The undecodable Z01 becomes a notice that starts with its file name, and the
  // total row shows -2500 with no trailing space.
  const Balances b = readBalances(book, 32);
  EXPECT_EQ(b.rows, (QStringList{QStringLiteral("現金　　\t-2500 "), QStringLiteral("合計 \t-2500")}));
  ASSERT_EQ(b.notices.size(), 1);
  EXPECT_TRUE(b.notices[0].startsWith(QStringLiteral("Z01 "))) << b.notices[0].toStdString();
}

TEST_F(TotalsTest, RegisterLineBytes) {
  // A register line is the date, three spaces, a backslash, a space and the amount. The file
  // stores the backslash as byte 0x5C and ends each line with CR LF.
  EXPECT_EQ(registerLine(QDate(2024, 5, 31), 1234567), QStringLiteral("2024-05-31   \\ 1234567"));
  setToday(2024, 5, 31);
  Registration r = registerTotal(book, 1234567);
  EXPECT_TRUE(r.written);
  EXPECT_TRUE(r.error.isEmpty());
  EXPECT_EQ(bytesOf(QStringLiteral("全合計.dat")), QByteArray("2024-05-31   \x5c 1234567\r\n"));
  // A second registration the same day adds a second line; a fraction keeps its point.
  r = registerTotal(book, 1234.5);
  EXPECT_TRUE(r.written);
  EXPECT_EQ(bytesOf(QStringLiteral("全合計.dat")),
            QByteArray("2024-05-31   \x5c 1234567\r\n2024-05-31   \x5c 1234.5\r\n"));
}

TEST_F(TotalsTest, NothingIsRegisteredForATotalOfZeroOrLess) {
  // Zero and negative totals are refused quietly: nothing is written, there is no error, and the
  // register file is not even created.
  for (double total : {0.0, -1.0, -500000.0}) {
    const Registration r = registerTotal(book, total);
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.isEmpty());
  }
  EXPECT_FALSE(exists(QStringLiteral("全合計.dat")));
}

TEST_F(TotalsTest, AFailedRegistrationNamesTheFileAndKeepsTheRegister) {
  const QByteArray before("2024-04-30   \x5c 1000000\r\n");
  writeBytes(QStringLiteral("全合計.dat"), before);
  // Whichever of the three write steps fails, the error names the register file and the file keeps
  // its old bytes.
  for (ledger::WriteStep failing : {ledger::WriteStep::Write, ledger::WriteStep::Flush, ledger::WriteStep::Rename}) {
    // The hook answers false only for the chosen step and lets the other steps go ahead.
    ledger::setFaultHook([failing](ledger::WriteStep step, const QString&) { return step != failing; });
    const Registration r = registerTotal(book, 1234567);
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.contains(QStringLiteral("全合計.dat"))) << r.error.toStdString();
    EXPECT_EQ(bytesOf(QStringLiteral("全合計.dat")), before);
  }
  ledger::setFaultHook(nullptr);
  // A read-only book is refused with kReadOnlyMessage. The flag is cleared right after the call.
  ledger::setReadOnly(book, true);
  const Registration r = registerTotal(book, 1234567);
  ledger::setReadOnly(book, false);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(r.error, ledger::kReadOnlyMessage);
  EXPECT_EQ(bytesOf(QStringLiteral("全合計.dat")), before);
}

TEST_F(TotalsTest, DateAndAmountValuesOfRegisterLines) {
  struct Case {
    QString line;
    double date;
    double amount;
  };
  // The date value is year + (month - 1) / 12 + (day - 1) / 365, so 2024-05-31 gives 2024 + 4/12 +
  // 30/365. Two-digit years: 99 is 1999, while 05 and 90 are 2005 and 2090. The amount value is
  // every digit after the first backslash, read as one number and divided by 10000. So 1234567 and
  // 1,234,567 both give 123.4567, 1234.5 gives 12345 / 10000 = 1.2345, and a line without a
  // backslash gives 0.
  const Case cases[] = {
      {QStringLiteral("2024-05-31   \\ 1234567"), 2024 + 4.0 / 12 + 30.0 / 365, 123.4567},
      {QStringLiteral("99-12-31   \\ 500000"), 1999 + 11.0 / 12 + 30.0 / 365, 50},
      {QStringLiteral("05-01-10   \\ 1"), 2005 + 9.0 / 365, 0.0001},
      {QStringLiteral("90/01/01   \\ 10000"), 2090, 1},  // separators may be anything; 90 is not above 90
      {QStringLiteral("2024-05-31   \\ 1,234,567"), 2024 + 4.0 / 12 + 30.0 / 365, 123.4567},
      {QStringLiteral("2024-05-31   \\ 1234.5"), 2024 + 4.0 / 12 + 30.0 / 365, 1.2345},
      {QStringLiteral("2024-05-31 1234567"), 2024 + 4.0 / 12 + 30.0 / 365, 0},  // no backslash
      {QStringLiteral("2024-05-31   \\-1234567\\9"), 2024 + 4.0 / 12 + 30.0 / 365, 1234.5679},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(trendDateValue(c.line), c.date, 1e-9) << c.line.toStdString();
    EXPECT_NEAR(trendAmountValue(c.line), c.amount, 1e-9) << c.line.toStdString();
  }
}

TEST_F(TotalsTest, TrendOfOneRegisterLine) {
  // One line gives xs 160, ys 1 and grid step p 1. Its amount value of 123.4567 falls between the
  // value labels 100 and 200.
  const TrendGraph g = trendGraph({QStringLiteral("2024-05-31   \\ 1234567")});
  EXPECT_EQ(g.scale.xs, 160);
  EXPECT_EQ(g.scale.ys, 1);
  EXPECT_EQ(g.scale.p, 1);
  EXPECT_FALSE(g.tooManyLines);
  // Year labels 24 to 27 at x about 12, 1932, 3852, 5772; value labels 100 to 400; the point
  // at (960, 4200); the grid lines of the years and the values.
  const Drawing expected{
      text(12.19, 4410, QStringLiteral("24")),
      text(1932.19, 4410, QStringLiteral("25")),
      text(3852.19, 4410, QStringLiteral("26")),
      text(5772.19, 4410, QStringLiteral("27")),
      text(120, 4271.48, QStringLiteral(" 100 ")),
      text(120, 3071.48, QStringLiteral(" 200 ")),
      text(120, 1871.48, QStringLiteral(" 300 ")),
      text(120, 671.48, QStringLiteral(" 400 ")),
      point(960, 4200),
      circle(960, 4200, 30, kGreen),
      line(162.19, 4440, 162.19, 600, kDarkYellow),
      line(2082.19, 4440, 2082.19, 600, kDarkYellow),
      line(4002.19, 4440, 4002.19, 600, kDarkYellow),
      line(5922.19, 4440, 5922.19, 600, kDarkYellow),
      line(600, 4481.48, 7200, 4481.48, kDarkYellow),
      line(600, 3281.48, 7200, 3281.48, kDarkYellow),
      line(600, 2081.48, 7200, 2081.48, kDarkYellow),
      line(600, 881.48, 7200, 881.48, kDarkYellow),
  };
  // Positions carry two decimals, such as 12.19 and 4481.48, so 0.01 is enough allowance. Year
  // labels stand 1920 apart, each year grid line sits 150 to the right of its label, and value
  // lines stand 1200 apart.
  expectDrawing(g.drawing, expected, 0.01);
}

TEST_F(TotalsTest, TrendOfThreeRegisterLines) {
  const TrendGraph g = trendGraph({QStringLiteral("2024-05-31   \\ 1234567"), QStringLiteral("2024-11-30   \\ 1850000"),
                                   QStringLiteral("2025-04-30   \\ 2410000")});
  // Keeps only the data shapes (points, circles and lines in kDrawingColour) and leaves out the
  // dark yellow grid and the labels.
  Drawing data;
  for (const Shape& s : g.drawing)
    if (s.kind == ShapeKind::Point || s.kind == ShapeKind::Circle ||
        (s.kind == ShapeKind::Line && s.colour == kDrawingColour))
      data.append(s);
  // The first register line is a point with a circle. Each later line adds a line from the
  // previous position and a circle at its own, so three register lines give six shapes.
  const Drawing expected{
      point(960, 4200),
      circle(960, 4200, 30, kGreen),
      line(960, 4200, 1915, 3462, kDrawingColour),
      circle(1915, 3462, 30, kGreen),
      line(1915, 3462, 2715, 2790, kDrawingColour),
      circle(2715, 2790, 30, kGreen),
  };
  expectDrawing(data, expected, 1);
  // Amounts from 123.4567 to 241 still get the year labels 24 to 27 and the value labels 100 to
  // 400.
  EXPECT_EQ(textsOf(g.drawing), (QStringList{QStringLiteral("24"), QStringLiteral("25"), QStringLiteral("26"),
                                             QStringLiteral("27"), QStringLiteral(" 100 "), QStringLiteral(" 200 "),
                                             QStringLiteral(" 300 "), QStringLiteral(" 400 ")}));
}

TEST_F(TotalsTest, AnEmptyRegisterDrawsItsFrameOnly) {
  // No lines, and lines that are only blank, give the same frame: year labels 00 to 03, value
  // labels 10000 to 10300, eight grid lines and no point or circle.
  for (const QStringList& lines : {QStringList{}, QStringList{QString(), QStringLiteral("  ")}}) {
    const TrendGraph g = trendGraph(lines);
    EXPECT_TRUE(g.dates.isEmpty());
    EXPECT_EQ(textsOf(g.drawing), (QStringList{QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02"),
                                               QStringLiteral("03"), QStringLiteral(" 10000 "),
                                               QStringLiteral(" 10100 "), QStringLiteral(" 10200 "),
                                               QStringLiteral(" 10300 ")}));
    int gridLines = 0;
    for (const Shape& s : g.drawing) {
      EXPECT_NE(int(s.kind), int(ShapeKind::Point));
      EXPECT_NE(int(s.kind), int(ShapeKind::Circle));
      if (s.kind == ShapeKind::Line) {
        EXPECT_EQ(s.colour, kDarkYellow);
        ++gridLines;
      }
    }
    EXPECT_EQ(gridLines, 8);
  }
}

TEST_F(TotalsTest, TheAmountGridStepGrowsWithTheRange) {
  struct Case {
    QString high;  // the second line's amount; the first is 0
    double p;
  };
  // Amounts count in ten-thousandths. A top value of 2999 keeps p at 1, 3000 makes it 10, 29999
  // keeps it at 10, and 30000 makes it 100.
  const Case cases[] = {{QStringLiteral("29990000"), 1}, {QStringLiteral("30000000"), 10},
                        {QStringLiteral("299990000"), 10}, {QStringLiteral("300000000"), 100}};
  for (const Case& c : cases) {
    const TrendGraph g = trendGraph({QStringLiteral("2024-01-01   \\ 0"), QStringLiteral("2024-02-01   \\ ") + c.high});
    EXPECT_EQ(g.scale.p, c.p) << c.high.toStdString();
  }
}

TEST_F(TotalsTest, ALongRegisterDrawsItsLastHundredLinesAndAsksOnce) {
  // Line i falls on the first day of month i % 12 + 1 in year 2000 + i / 12, with the amount
  // rising by 10000 a line.
  auto lines = [](int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
      out.append(QStringLiteral("%1-%2-01   \\ %3")
                     .arg(2000 + i / 12)
                     .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                     .arg(1000000 + 10000 * i));
    return out;
  };
  struct Case {
    int lines;
    bool ask;
    int drawn;
  };
  // Exactly 100 lines already sets tooManyLines, although all of them are drawn. Beyond 100, only
  // the last 100 are kept.
  const Case cases[] = {{99, false, 99}, {100, true, 100}, {101, true, 100}, {250, true, 100}};
  for (const Case& c : cases) {
    const QStringList all = lines(c.lines);
    const TrendGraph g = trendGraph(all);
    EXPECT_EQ(g.tooManyLines, c.ask) << c.lines;
    ASSERT_EQ(g.dates.size(), c.drawn) << c.lines;
    EXPECT_EQ(g.dates.first(), trendDateValue(all[c.lines - c.drawn])) << c.lines;
    EXPECT_EQ(g.amounts.last(), trendAmountValue(all.last())) << c.lines;
    // The earliest line drawn stands at the left edge, the latest at the right.
    EXPECT_NEAR(g.scale.X(g.dates.first()), 960, 1e-6);
    EXPECT_NEAR(g.scale.X(g.dates.last()), 6960, 1e-6);
  }
}

TEST_F(TotalsTest, ReadingTheRegister) {
  RegisterLines r = readRegister(book);
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_TRUE(r.problem.isEmpty());
  writeBytes(QStringLiteral("全合計.dat"), QByteArray("2024-05-31   \x5c 1234567\r\n24-06-30   \x5c 1300000\r\n"));
  r = readRegister(book);
  // Lines come back without CR LF, with byte 0x5C as a backslash and with two-digit years kept as
  // written.
  EXPECT_EQ(r.lines, (QStringList{QStringLiteral("2024-05-31   \\ 1234567"), QStringLiteral("24-06-30   \\ 1300000")}));
  EXPECT_TRUE(r.problem.isEmpty());
  writeBytes(QStringLiteral("全合計.dat"), QByteArray("2024-05-31   \x5c 1234567\r\n\xff\r\n"));
  r = readRegister(book);
  // One undecodable line empties the whole result, even the lines before it. The problem starts
  // with the file name.
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_TRUE(r.problem.startsWith(QStringLiteral("全合計.dat "))) << r.problem.toStdString();
}
