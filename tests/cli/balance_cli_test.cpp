// Statement balances from the command line: the import keeps the statement's closing balance
// and says whether the book agrees; `reconcile` records a balance by hand, lists and removes kept
// ones; `check` holds the book to every kept balance again.
#include <QFile>
#include <QTemporaryDir>

#include "cli/clibooktest.h"
#include "common/book.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/statementbalances.h"

namespace {

QByteArray cp932(const QString& text) {
  QByteArray bytes;
  ledger::encodeCp932(text, &bytes);
  return bytes;
}

// Today is 2024-05-15; the bank (01) has May with 7,000 carried in and a spending of 500.
class BalanceCliTest : public CliBookTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    ASSERT_TRUE(files_.isValid());
    setToday(2024, 5, 15);
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("銀行"), QStringLiteral("カード")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
    writeLinesCrLf(QStringLiteral("G012405.d20"), {QStringLiteral("0501繰越,1, 7000"), QStringLiteral("0503コンビニ,2, 500")});
    writeLinesCrLf(QStringLiteral("Z01"), {QStringLiteral(" 6500 ")});
  }

  QString statementFile(const QString& text) {
    const QString path = files_.filePath(QStringLiteral("meisai.csv"));
    QFile f(path);
    const QByteArray bytes = cp932(text);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
  }

  QString lastLine() const { return out.trimmed().split('\n').last(); }

 private:
  QTemporaryDir files_;
};

}  // namespace

TEST_F(BalanceCliTest, AnImportKeepsTheStatementsBalanceAndSaysThatTheBookAgrees) {
  const QString csv = statementFile(QStringLiteral("日付,摘要,出金,入金,残高\r\n"
                                                   "2024/05/07,ｽｰﾊﾟｰ,1200,,5300\r\n"
                                                   "2024/05/10,ｷﾕｳﾖ,,250000,255300\r\n"));
  EXPECT_EQ(run({"import", "--account", "銀行", csv}), 0) << err.toStdString();
  EXPECT_EQ(lastLine(), QStringLiteral("銀行：2024/05/10 の残高は明細と合っています（255,300 円）"));
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), crlf({"01,2024/05/10,255300,明細"}));
  EXPECT_EQ(run({"check"}), 0) << out.toStdString();
  // One undo takes the lines and the kept balance back.
  EXPECT_EQ(run({"undo"}), 0);
  EXPECT_FALSE(exists(ledger::kStatementBalancesFile));
}

// A statement with a line missing (the bank's balance moves by more than the next line): the line
// after the gap is not imported, and the balance says by how much the book is short.
TEST_F(BalanceCliTest, AStatementWithALineLeftOutEndsWithTheDifferenceAndExitOne) {
  const QString csv = statementFile(QStringLiteral("日付,摘要,出金,入金,残高\r\n"
                                                   "2024/05/07,ｽｰﾊﾟｰ,1200,,5300\r\n"
                                                   "2024/05/09,ﾎﾝﾔ,800,,3500\r\n"));
  EXPECT_EQ(run({"import", "--account", "銀行", csv}), 1);
  EXPECT_EQ(lastLine(), QStringLiteral("銀行：2024/05/09 の残高が明細と 1,800 円違います（帳簿 5,300 円、明細 3,500 円）"));
  EXPECT_TRUE(err.contains(QStringLiteral("quilmo-cli check"))) << err.toStdString();
  // The balance stays kept: check finds it until the book is mended.
  EXPECT_EQ(run({"check"}), 1);
  EXPECT_TRUE(out.contains(QStringLiteral("明細残高.dat:1: 銀行：2024/05/09 の残高が明細と 1,800 円違います"))) << out.toStdString();
  // Entering what the statement left out mends it.
  EXPECT_EQ(run({"add", "--account", "銀行", "--date", "2024-05-08", "--category", "食費", "--product", "パン",
                 "--amount", "1000"}),
            0)
      << err.toStdString();
  EXPECT_EQ(run({"add", "--account", "銀行", "--date", "2024-05-09", "--category", "食費", "--product", "ホン",
                 "--amount", "800"}),
            0);
  EXPECT_EQ(run({"check"}), 0) << out.toStdString();
}

// The statement's lines agree with the book and only the balance before them differs (a first
// import into an account whose opening balance the book lacks): the import says what the balance
// before the first line is by the statement, so that the user knows what to mend.
TEST_F(BalanceCliTest, WhenOnlyTheBalanceBeforeTheStatementDiffersTheImportSaysWhatItShouldBe) {
  const QString csv = statementFile(QStringLiteral("日付,摘要,出金,入金,残高\r\n"
                                                   "2024/05/04,ｽｰﾊﾟｰ,1000,,9000\r\n"
                                                   "2024/05/06,ﾌﾘｺﾐ,,2000,11000\r\n"));
  EXPECT_EQ(run({"import", "--account", "銀行", csv}), 1);
  const QStringList lines = out.trimmed().split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[lines.size() - 2],
            QStringLiteral("銀行：2024/05/06 の残高が明細と 3,500 円違います（帳簿 7,500 円、明細 11,000 円）"));
  EXPECT_EQ(lines.last(), QStringLiteral("銀行：明細では 2024/05/04 より前の残高が 10,000 円です（帳簿は 6,500 円）。"
                                         "取り込んだ行は合っていて、違うのはその前の残高です"));
  // A line left out is no such case: no word of the balance before.
  EXPECT_EQ(run({"undo"}), 0);
  const QString gap = statementFile(QStringLiteral("日付,摘要,出金,入金,残高\r\n"
                                                   "2024/05/07,ｽｰﾊﾟｰ,1200,,5300\r\n"
                                                   "2024/05/09,ﾎﾝﾔ,800,,3500\r\n"));
  EXPECT_EQ(run({"import", "--account", "銀行", gap}), 1);
  EXPECT_FALSE(out.contains(QStringLiteral("より前の残高"))) << out.toStdString();
}

// A card statement without a balance column read the wrong way round (positive taken as money in):
// the balance recorded by hand from the paper statement beforehand catches it at the import and
// at every check after.
TEST_F(BalanceCliTest, ABalanceRecordedByHandCatchesAStatementReadTheWrongWayRound) {
  EXPECT_EQ(run({"reconcile", "--account", "銀行", "--date", "2024-05-08", "--balance", "4800"}), 1);
  EXPECT_EQ(out, QStringLiteral("銀行：2024/05/08 の残高が明細と 1,700 円違います（帳簿 6,500 円、明細 4,800 円）\n"));
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), crlf({"01,2024/05/08,4800,手入力"}));
  EXPECT_EQ(ledger::undoName(book), QStringLiteral("残高の記録 銀行"));

  const QString csv = statementFile(QStringLiteral("利用日,利用店名,利用金額\r\n"
                                                   "2024/05/07,ｽｰﾊﾟｰ,1200\r\n"
                                                   "2024/05/08,ﾎﾝﾔ,500\r\n"));
  EXPECT_EQ(run({"import", "--account", "銀行", "--amount-sign", "in", csv}), 1);
  EXPECT_EQ(lastLine(), QStringLiteral("銀行：2024/05/08 の残高が明細と 3,400 円違います（帳簿 8,200 円、明細 4,800 円）"));
  EXPECT_EQ(run({"check"}), 1);
  EXPECT_EQ(run({"undo"}), 0);
  EXPECT_EQ(run({"import", "--account", "銀行", csv}), 0) << out.toStdString();
  EXPECT_EQ(lastLine(), QStringLiteral("銀行：2024/05/08 の残高は明細と合っています（4,800 円）"));
  EXPECT_EQ(run({"check"}), 0) << out.toStdString();
}

TEST_F(BalanceCliTest, ReconcileListsReplacesAndRemovesKeptBalances) {
  EXPECT_EQ(run({"reconcile", "--account", "銀行", "--date", "2024-05-03", "--balance", "6,500"}), 0) << err.toStdString();
  EXPECT_EQ(out, QStringLiteral("銀行：2024/05/03 の残高は明細と合っています（6,500 円）\n"));
  EXPECT_EQ(run({"reconcile", "--account", "現金", "--date", "2024-04-30", "--balance", "-100"}), 1);
  EXPECT_EQ(run({"reconcile"}), 1);
  EXPECT_EQ(out, QStringLiteral("銀行（手入力）：2024/05/03 の残高は明細と合っています（6,500 円）\n"
                                "現金（手入力）：2024/04/30 の残高が明細と 100 円違います（帳簿 0 円、明細 -100 円）\n"));
  EXPECT_EQ(run({"reconcile", "--account", "銀行"}), 0);
  EXPECT_EQ(out, QStringLiteral("銀行（手入力）：2024/05/03 の残高は明細と合っています（6,500 円）\n"));
  // The same day again replaces it.
  EXPECT_EQ(run({"reconcile", "--account", "現金", "--date", "2024-04-30", "--balance", "0"}), 0);
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), crlf({"01,2024/05/03,6500,手入力", "00,2024/04/30,0,手入力"}));
  EXPECT_EQ(run({"reconcile", "--remove", "--account", "現金", "--date", "2024-04-30"}), 0);
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), crlf({"01,2024/05/03,6500,手入力"}));
  EXPECT_EQ(run({"reconcile", "--remove", "--account", "現金", "--date", "2024-04-30"}), 1);
  EXPECT_EQ(err, QStringLiteral("2024/04/30 の残高は記録されていません\n"));
  EXPECT_EQ(run({"reconcile", "--account", "カード"}), 0);
  EXPECT_EQ(out, QStringLiteral("記録された残高はありません\n"));
}

// Recording and removing are each one action of the book, named for undo (the account list is
// read within it, under the writer lock).
TEST_F(BalanceCliTest, ARecordAndARemovalAreEachUndoneAsOneNamedAction) {
  ASSERT_EQ(run({"reconcile", "--account", "銀行", "--date", "2024-05-03", "--balance", "6500"}), 0) << err.toStdString();
  ASSERT_EQ(run({"reconcile", "--remove", "--account", "銀行", "--date", "2024-05-03"}), 0) << err.toStdString();
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), QByteArray());
  EXPECT_EQ(run({"undo"}), 0);
  EXPECT_EQ(out, QStringLiteral("元に戻しました: 残高の記録の削除\n"));
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), crlf({"01,2024/05/03,6500,手入力"}));
  EXPECT_EQ(run({"undo"}), 0);
  EXPECT_EQ(out, QStringLiteral("元に戻しました: 残高の記録 銀行\n"));
  EXPECT_FALSE(exists(ledger::kStatementBalancesFile));
}

TEST_F(BalanceCliTest, ReconcileRefusesWhatItCannotRecord) {
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"--account", "銀行", "--date", "2024-05-03"}, "--balance を指定してください"},
      {{"--date", "2024-05-03", "--balance", "1"}, "--account を指定してください"},
      {{"--account", "預金", "--date", "2024-05-03", "--balance", "1"}, "口座「預金」がありません（口座名.dat）"},
      {{"--account", "銀行", "--date", "2024-02-30", "--balance", "1"}, "--date「2024-02-30」は YYYY-MM-DD の日付ではありません"},
      {{"--account", "銀行", "--date", "2024-05-03", "--balance", "1.5"}, "--balance「1.5」は円の金額ではありません"},
      {{"--account", "銀行", "--balance", "1"}, "--date YYYY-MM-DD を指定してください"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(QStringList{"reconcile"} + c.args), 2) << c.message;
    EXPECT_TRUE(err.startsWith(QString::fromUtf8(c.message))) << err.toStdString();
    EXPECT_FALSE(exists(ledger::kStatementBalancesFile));
  }
}

TEST_F(BalanceCliTest, CheckHoldsTheBookToKeptBalancesAndNamesALineItCannotRead) {
  writeLinesCrLf(ledger::kStatementBalancesFile,
                 {QStringLiteral("01,2024/05/03,6500,明細"), QStringLiteral("01,2024/05/02,7100,手入力"), QStringLiteral("01;x")});
  EXPECT_EQ(run({"check"}), 1);
  EXPECT_TRUE(out.contains(QStringLiteral("明細残高.dat:2: 銀行：2024/05/02 の残高が明細と 100 円違います（帳簿 7,000 円、明細 7,100 円）\n")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("明細残高.dat:3: 残高の記録として読めません（口座,YYYY/MM/DD,残高,明細 か 手入力）\n")))
      << out.toStdString();
  EXPECT_FALSE(out.contains(QStringLiteral("明細残高.dat:1:"))) << out.toStdString();
}
