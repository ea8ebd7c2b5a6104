// Balances kept from statements: the book's balance at the end of a day, the file's lines kept
// and replaced, and the comparison's words.
#include <gtest/gtest.h>

#include "common/testsupport.h"
#include "ledger/journal.h"
#include "ledger/statementbalances.h"

namespace {

using ledger::BalanceOrigin;
using ledger::StatementBalance;

class StatementBalancesTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    // With today fixed at 2024/06/20, June is a month that has come but has no file, the case the
    // brought-forward check below relies on.
    setToday(2024, 6, 20);
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("銀行")});
    // April: carried in 1,000, a salary on the 25th. May: two spendings, a transfer in, a refund
    // booked as income. June has no file: its balance is brought forward from May.
    writeLinesCrLf(QStringLiteral("G012404.d20"), {QStringLiteral("0401繰越,1, 1000"), QStringLiteral("0425キユウヨ,1, 200000")});
    writeLinesCrLf(QStringLiteral("G012405.d20"),
                   {QStringLiteral("0501繰越,1, 201000"), QStringLiteral("0510スーパー,2, 3000"),
                    QStringLiteral("0503コンビニ,2, 500"), QStringLiteral("0520<現金,16, 10000"),
                    QStringLiteral("0531デンキ,6, 7000")});
  }
};

// The expected values follow the lines in day order. May 3 is 201,000 less 500. The 10th's 3,000
// brings May 19 to 197,500, the 20th's kind-16 line adds 10,000 to make 207,500, and the 31st's
// kind-6 line of 7,000 ends May at 200,500. May 1 is the carry-over line alone, not April's end
// added to it.
TEST_F(StatementBalancesTest, TheBooksBalanceAtTheEndOfADay) {
  struct Case {
    QDate day;
    double balance;
  } cases[] = {
      {QDate(2024, 4, 24), 1000},     // only the carry-over
      {QDate(2024, 4, 25), 201000},   // the day's own line counts
      {QDate(2024, 5, 1), 201000},    // the carry-over line is the 1st's
      {QDate(2024, 5, 3), 200500},    // lines are not in day order in the file
      {QDate(2024, 5, 19), 197500},
      {QDate(2024, 5, 20), 207500},   // a transfer in adds
      {QDate(2024, 5, 31), 200500},
      {QDate(2024, 6, 15), 200500},   // a month without a file: brought forward
      {QDate(2024, 3, 31), 0},        // before the first file
  };
  for (const Case& c : cases) {
    QString problem;
    const auto b = ledger::balanceAtEndOf(book, QStringLiteral("01"), c.day, &problem);
    ASSERT_TRUE(b.has_value()) << c.day.toString().toStdString() << problem.toStdString();
    EXPECT_EQ(*b, c.balance) << c.day.toString(Qt::ISODate).toStdString();
  }
}

TEST_F(StatementBalancesTest, AMonthThatDoesNotReadIsSaidNotGuessed) {
  // May is overwritten with a single line holding a byte that does not read, so that month cannot
  // be read at all.
  writeBytes(QStringLiteral("G012405.d20"), QByteArray("0501\x82\r\n"));
  QString problem;
  EXPECT_FALSE(ledger::balanceAtEndOf(book, QStringLiteral("01"), QDate(2024, 5, 31), &problem));
  EXPECT_FALSE(problem.isEmpty());
  // Comparing against that day cannot agree either; only the opening of the text is checked, the
  // date and the words before the parenthesis.
  const ledger::BalanceComparison c =
      ledger::compareBalance(book, StatementBalance{QStringLiteral("01"), QDate(2024, 5, 31), 200500});
  EXPECT_FALSE(c.agrees());
  EXPECT_TRUE(c.text().startsWith(QStringLiteral("2024/05/31 の残高を明細と比べられません（"))) << c.text().toStdString();
}

TEST_F(StatementBalancesTest, KeptBalancesAreComparedInPlainWords) {
  writeLinesCrLf(ledger::kStatementBalancesFile,
                 {QStringLiteral("01,2024/05/31,200500,明細"), QStringLiteral("01,2024/05/19,198700,手入力"),
                  QStringLiteral("01,2024/04/25,-1200,明細")});
  // One comparison comes back per kept line, in the file's order, each against the book's balance
  // at the end of its day.
  const QList<ledger::BalanceComparison> all = ledger::compareBalances(book);
  ASSERT_EQ(all.size(), 3);
  EXPECT_TRUE(all[0].agrees());
  EXPECT_EQ(all[0].text(), QStringLiteral("2024/05/31 の残高は明細と合っています（200,500 円）"));
  // difference() is the book less the statement: 197,500 − 198,700 = −1,200, and for April 25,
  // 201,000 − (−1,200) = 202,200.
  EXPECT_EQ(all[1].difference(), -1200);
  // The fourth field 手入力 reads back as BalanceOrigin::Hand.
  EXPECT_EQ(all[1].expected.origin, BalanceOrigin::Hand);
  EXPECT_EQ(all[1].text(), QStringLiteral("2024/05/19 の残高が明細と 1,200 円違います（帳簿 197,500 円、明細 198,700 円）"));
  EXPECT_EQ(all[2].difference(), 202200);
  EXPECT_EQ(all[2].text(), QStringLiteral("2024/04/25 の残高が明細と 202,200 円違います（帳簿 201,000 円、明細 -1,200 円）"));
  // An account filter of 00 matches none of the three lines, which are all account 01.
  EXPECT_TRUE(ledger::compareBalances(book, QStringLiteral("00")).isEmpty());

  // What a window shows of them.
  EXPECT_EQ(ledger::balanceCells(all[0]), (QStringList{"2024/05/31", "200,500", "200,500", "合っています", "明細"}));
  // A row's cells are the date, the statement amount, the book amount, then the signed difference
  // (or the agreeing word when they match), and the origin.
  EXPECT_EQ(ledger::balanceCells(all[1]), (QStringList{"2024/05/19", "198,700", "197,500", "-1,200", "手入力"}));
  // Only the two comparisons that do not agree are kept, 05/19 before 04/25 as in the file.
  const QList<ledger::BalanceComparison> wrong = ledger::disagreements(book, QStringLiteral("01"));
  ASSERT_EQ(wrong.size(), 2);
  // With two, the line only counts them; with one, it is that comparison's text without the
  // parenthesised figures; with none, it is empty.
  EXPECT_EQ(ledger::disagreementLine(wrong), QStringLiteral("残高が明細と合わない日が 2 つあります"));
  EXPECT_EQ(ledger::disagreementLine(wrong.mid(0, 1)), QStringLiteral("2024/05/19 の残高が明細と 1,200 円違います"));
  EXPECT_EQ(ledger::disagreementLine({}), QString());
  EXPECT_TRUE(ledger::disagreements(book, QStringLiteral("00")).isEmpty());
}

TEST_F(StatementBalancesTest, RecordingReplacesTheSameDayKeepsOtherLinesAndIsOneUndoableAction) {
  writeLinesCrLf(ledger::kStatementBalancesFile,
                 {QStringLiteral("01,2024/04/30,201000,明細"), QStringLiteral("# 紙の通帳から"),
                  QStringLiteral("01,2024/05/31,100,明細")});
  const QByteArray before = bytesOf(ledger::kStatementBalancesFile);
  QString problem;
  // Recording a day that is already kept replaces that line in place, here 100 with 200,500, and
  // the origin word becomes 手入力 because Hand was given.
  ASSERT_TRUE(ledger::recordStatementBalance(
      book, StatementBalance{QStringLiteral("01"), QDate(2024, 5, 31), 200500, BalanceOrigin::Hand},
      QStringLiteral("残高の記録"), &problem))
      << problem.toStdString();
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile),
            crlf({"01,2024/04/30,201000,明細", "# 紙の通帳から", "01,2024/05/31,200500,手入力"}));
  // A new account and day is appended at the end; a balance made without an origin is written with
  // 明細.
  ASSERT_TRUE(ledger::recordStatementBalance(book, StatementBalance{QStringLiteral("00"), QDate(2024, 6, 1), -5},
                                             QStringLiteral("残高の記録"), &problem));
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile),
            crlf({"01,2024/04/30,201000,明細", "# 紙の通帳から", "01,2024/05/31,200500,手入力", "00,2024/06/01,-5,明細"}));
  // Reading back gives the three balances and reports the comment line as unread by its 1-based
  // line number, 2.
  const ledger::StatementBalances read = ledger::StatementBalances::read(book);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.balances.size(), 3);
  EXPECT_EQ(read.unreadLines, QList<int>{2});
  EXPECT_EQ(ledger::undoName(book), QStringLiteral("残高の記録"));

  // Removing a kept day succeeds once; the second attempt finds no line and says so through
  // problem.
  ASSERT_TRUE(ledger::removeStatementBalance(book, QStringLiteral("00"), QDate(2024, 6, 1), &problem));
  EXPECT_FALSE(ledger::removeStatementBalance(book, QStringLiteral("00"), QDate(2024, 6, 1), &problem));
  EXPECT_EQ(problem, QStringLiteral("2024/06/01 の残高は記録されていません"));
  // Undoing the three actions, newest first, brings the file back to the bytes saved before any of
  // them.
  ASSERT_TRUE(ledger::undoLast(book).ok);  // the removal
  ASSERT_TRUE(ledger::undoLast(book).ok);  // the cash balance
  ASSERT_TRUE(ledger::undoLast(book).ok);  // the bank's balance
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), before);
}

TEST_F(StatementBalancesTest, WhatCannotBeKeptIsRefusedAndNothingWritten) {
  struct Case {
    StatementBalance balance;
  } cases[] = {
      {{QStringLiteral("1"), QDate(2024, 5, 31), 0}},
      {{QStringLiteral("33"), QDate(2024, 5, 31), 0}},
      {{QStringLiteral("01"), QDate(), 0}},
      {{QStringLiteral("01"), QDate(2024, 5, 31), 1'000'000'000'000'000LL}},
  };
  // Each refusal, for a one-digit account, account 33, an invalid date or an amount of 10^18, must
  // set problem and leave the balances file uncreated.
  for (const Case& c : cases) {
    QString problem;
    EXPECT_FALSE(ledger::recordStatementBalance(book, c.balance, QStringLiteral("残高の記録"), &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_FALSE(exists(ledger::kStatementBalancesFile));
  }
  // A file that does not read as CP932 is not overwritten.
  writeBytes(ledger::kStatementBalancesFile, QByteArray("01,2024/05/31,1,\x82\r\n"));
  QString problem;
  // Recording into a file whose lines do not read is refused, and the file keeps its exact bytes.
  EXPECT_FALSE(ledger::recordStatementBalance(book, StatementBalance{QStringLiteral("01"), QDate(2024, 5, 1), 1},
                                              QStringLiteral("残高の記録"), &problem));
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), QByteArray("01,2024/05/31,1,\x82\r\n"));
  EXPECT_FALSE(ledger::StatementBalances::read(book).ok);
  QString unread;
  // With no account given, nothing is compared and unread is filled in rather than left empty.
  EXPECT_TRUE(ledger::compareBalances(book, QString(), &unread).isEmpty());
  EXPECT_FALSE(unread.isEmpty());
}

// Accepted: full-width digits and commas, the − sign, ▲ and △ as minus, a leading + or yen sign, a
// trailing 円, a .00 ending. Refused: misgrouped commas like 12,34, fractions, a dot as a thousands
// mark, a lone sign, a doubled minus, and the sixteen digits of 10^15.
TEST(StatementBalanceText, BalancesAsUsersWriteThem) {
  const struct {
    const char* text;
    std::optional<qint64> yen;
  } cases[] = {
      {"123456", 123456},     {"123,456", 123456},  {" -5,000 ", -5000},  {"０", 0},
      {"１２３，４５６", 123456}, {"−300", -300},     {"1,200円", 1200},   {"12,34", std::nullopt},
      {"1.5", std::nullopt},  {"", std::nullopt},   {"abc", std::nullopt}, {"1000000000000000", std::nullopt},
      {"--1", std::nullopt},
      // As statements and bank books write them, the same forms a statement's amount may take.
      {"▲5,000", -5000},      {"△1,200", -1200},   {"￥123,456", 123456}, {"-¥2,000円", -2000},
      {"+100", 100},          {"1,234.00", 1234},   {"1,234.50", std::nullopt}, {"¥", std::nullopt},
      {"1.000", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ledger::parseYen(QString::fromUtf8(c.text)), c.yen) << c.text;
}

}  // namespace
