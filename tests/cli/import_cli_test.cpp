// quilmo-cli import: one output line per statement line and a summary, the exit codes, --dry-run,
// the columns picked by number and the default category.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "cli/app.h"
#include "cli/clibooktest.h"
#include "common/book.h"
#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace {

// Runs text through the ledger's own CP932 encoder, so each statement file carries the encoding a
// bank download would; the result is whatever bytes encodeCp932 appended to the empty array.
QByteArray cp932(const QString& text) {
  QByteArray bytes;
  ledger::encodeCp932(text, &bytes);
  return bytes;
}

// A bank statement as a Japanese bank's download gives it: CP932, a header row, CR LF.
const QString kBankCsv = QStringLiteral(
    "日付,摘要,出金,入金,残高\r\n"
    "2024/05/03,ｺﾝﾋﾞﾆ,500,,6500\r\n"
    "2024/05/07,ｽｰﾊﾟｰ,\"1,200\",,5300\r\n"
    "2024/05/10,ｷﾕｳﾖ,,250000,255300\r\n");

}  // namespace

// Today is 2024-05-15; the bank (01) has May with one line.
class ImportCliTest : public CliBookTest {
 protected:
  // The book gets one account named 銀行 in 口座名.dat, the sixteen-line category menu and the bank's
  // May file: 7000 carried in and a 500 line on the 3rd, leaving 6500. That is the balance the
  // statement gives after its first line, so that line is found as already present and the balance
  // check starts from a matching figure.
  void SetUp() override {
    DataDirTest::SetUp();
    // Statements are written into files_, outside the book, so an invalid temporary directory
    // stops the fixture before any test tries to write one.
    ASSERT_TRUE(files_.isValid());
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("銀行")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
    // Each line holds the day and description, then the category number, then the amount after a
    // space; the carry-over line opens the month at 7000.
    writeLinesCrLf(QStringLiteral("G012405.d20"), {QStringLiteral("0501繰越,1, 7000"), QStringLiteral("0503コンビニ,2, 500")});
    // Z01 holds 6500, which is 7000 − 500; a real import rewrites it to the statement's last
    // balance, as the first test checks.
    writeLinesCrLf(QStringLiteral("Z01"), {QStringLiteral(" 6500 ")});
  }

  // Writes a statement file outside the book; returns its path.
  QString statementFile(const QByteArray& bytes, const QString& name = QStringLiteral("meisai.csv")) {
    const QString path = files_.filePath(name);
    QFile f(path);
    // A failed or short write is recorded as a test failure, but the path is still returned, so
    // the test goes on and fails again where the file is read.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
  }


 private:
  // Removed with the fixture, so statement files never outlive a test and never sit inside the
  // book folder that snapshots compare.
  QTemporaryDir files_;
};

// Trace of the first run: the statement's 2024/05/03 line matches the book's 500 line on the 3rd
// and is skipped. Then 6500 − 1200 = 5300 and 5300 + 250000 = 255300, the statement's last
// balance, so the check agrees and the exit is 0.
TEST_F(ImportCliTest, PrintsWhatItDidWithEachLineAndTheCounts) {
  // The quoted field "1,200" keeps its thousands comma inside the quotes, so it is read as one
  // field of 1200 and not split in two.
  const QString csv = statementFile(cp932(kBankCsv));
  EXPECT_EQ(run({"import", "--account", "銀行", csv}), 0) << err.toStdString();
  EXPECT_EQ(out, QStringLiteral("既にあります 2行目 2024/05/03 食費（学習） コンビニ 出金 500\n"
                                "追加 3行目 2024/05/07 支出Ｏ（既定） スーパー 出金 1200\n"
                                "追加 4行目 2024/05/10 収入（既定） キユウヨ 入金 250000\n"
                                "追加 2 件、スキップ 1 件、取り込めません 0 件\n"
                                "銀行：2024/05/10 の残高は明細と合っています（255,300 円）\n"));
  EXPECT_EQ(err, "");
  // New lines go after the existing ones in date order, with 支出Ｏ written as category 14 and 収入 as
  // category 1, in the book's own field layout.
  EXPECT_EQ(bytesOf("G012405.d20"),
            crlf({"0501繰越,1, 7000", "0503コンビニ,2, 500", "0507スーパー,14, 1200", "0510キユウヨ,1, 250000"}));
  // The stored balance follows the import: 255300, the figure the statement ends with.
  EXPECT_EQ(bytesOf("Z01"), crlf({" 255300 "}));
  // The import is recorded as one undoable step whose name includes the account.
  EXPECT_EQ(ledger::undoName(book), QStringLiteral("明細の取り込み 銀行"));

  // The same file again adds nothing.
  const testbook::Folder after = testbook::snapshot(book);
  EXPECT_EQ(run({"import", "--account", "銀行", csv}), 0);
  // On the second run all three lines are skips, and the categories are marked （学習） rather than
  // （既定） because they now come from the entries the first run wrote.
  EXPECT_EQ(out, QStringLiteral("既にあります 2行目 2024/05/03 食費（学習） コンビニ 出金 500\n"
                                "既にあります 3行目 2024/05/07 支出Ｏ（学習） スーパー 出金 1200\n"
                                "既にあります 4行目 2024/05/10 収入（学習） キユウヨ 入金 250000\n"
                                "追加 0 件、スキップ 3 件、取り込めません 0 件\n"
                                "銀行：2024/05/10 の残高は明細と合っています（255,300 円）\n"));
  EXPECT_EQ(testbook::snapshot(book), after);
}

// Here two lines are refused and the exit is 1, yet the two good lines are still written and the
// summary counts both kinds.
TEST_F(ImportCliTest, ARefusedLineGivesExitOneAndTheOthersAreImported) {
  const QString csv = statementFile(cp932(QStringLiteral("日付,摘要,出金,入金\r\n"
                                                         "2024/05/07,ﾊﾟﾝ,300,\r\n"
                                                         "2024/02/30,ﾅﾆｶ,100,\r\n"
                                                         "2024/06/01,ﾐﾗｲ,100,\r\n"
                                                         "2024/05/08,ｺﾒ,2000,\r\n")));
  EXPECT_EQ(run({"import", "--account", "銀行", csv}), 1);
  // The output ends with a newline, so splitting gives the five printed lines plus an empty tail;
  // this statement has no balance column and no balance line is printed.
  const QStringList lines = out.split('\n');
  ASSERT_EQ(lines.size(), 6) << out.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("追加 2行目 2024/05/07 支出Ｏ（既定） パン 出金 300"));
  // February 30th does not exist; the reason after the colon is only required to be non-empty, so
  // its wording can change without breaking this test.
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("取り込めません 3行目「2024/02/30,ﾅﾆｶ,100,」："))) << lines[1].toStdString();
  EXPECT_GT(lines[1].size(), QStringLiteral("取り込めません 3行目「2024/02/30,ﾅﾆｶ,100,」：").size());
  // June is after the fixture's current month, so the line is refused with a fixed message.
  EXPECT_EQ(lines[2], QStringLiteral("取り込めません 4行目「2024/06/01,ﾐﾗｲ,100,」：今月より後の日付です（記録できるのは今月までです）"));
  EXPECT_EQ(lines[3], QStringLiteral("追加 5行目 2024/05/08 支出Ｏ（既定） コメ 出金 2000"));
  EXPECT_EQ(lines[4], QStringLiteral("追加 2 件、スキップ 0 件、取り込めません 2 件"));
  // Only the 7th and the 8th are written; the refused lines leave nothing in the file.
  EXPECT_EQ(bytesOf("G012405.d20"),
            crlf({"0501繰越,1, 7000", "0503コンビニ,2, 500", "0507パン,14, 300", "0508コメ,14, 2000"}));
}

// A dry run prints the same lines, marks the summary as not written and puts 取り込むと before the
// balance check, so the check is of what the import would give.
TEST_F(ImportCliTest, DryRunPrintsTheSameAndWritesNothing) {
  const QString csv = statementFile(cp932(kBankCsv));
  const testbook::Folder before = testbook::snapshot(book);
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", csv}), 0) << err.toStdString();
  EXPECT_EQ(out, QStringLiteral("既にあります 2行目 2024/05/03 食費（学習） コンビニ 出金 500\n"
                                "追加 3行目 2024/05/07 支出Ｏ（既定） スーパー 出金 1200\n"
                                "追加 4行目 2024/05/10 収入（既定） キユウヨ 入金 250000\n"
                                "追加 2 件、スキップ 1 件、取り込めません 0 件（--dry-run のため何も書き込んでいません）\n"
                                "取り込むと 銀行：2024/05/10 の残高は明細と合っています（255,300 円）\n"));
  EXPECT_EQ(testbook::snapshot(book), before);
  // Not even the journal folder is created by a dry run.
  EXPECT_FALSE(QDir(book.filePath(ledger::kJournalFolder)).exists());
}

// Menu number 2 and the name 食費 must pick the same category; both runs are dry, so the second sees
// the same book as the first.
TEST_F(ImportCliTest, TheDefaultCategoryByNameOrNumber) {
  const QString csv = statementFile(cp932(QStringLiteral("日付,摘要,出金,入金\r\n2024/05/07,ﾊﾟﾝ,300,\r\n")));
  for (const QString& given : {QStringLiteral("食費"), QStringLiteral("2")}) {
    EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", "--default-category", given, csv}), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("追加 2行目 2024/05/07 食費（既定） パン 出金 300\n"))) << out.toStdString();
  }
}

// With and without --year the yearless dates land in 2024, the fixture's current year. Lines with
// neither date nor amount, zero-yen lines and subtotal lines are left out with a reason and
// counted in a fourth field of the summary, and they leave the exit code at 0.
TEST_F(ImportCliTest, LinesThatAreNoPurchasesAreListedAsLeftOutAndTheExitIsZero) {
  // A card statement: a card-holder line, a line of 0 yen, a subtotal between two cards, a
  // shop name with an unquoted comma, dates without a year.
  const QString csv = statementFile(cp932(QStringLiteral("利用日,利用店名,利用者,利用金額\r\n"
                                                         "山田　太郎　様,4980-****-****-1234,テストカード\r\n"
                                                         "5/7,ｺﾒ,本人,2000\r\n"
                                                         "5/8,年会費,本人,0\r\n"
                                                         ",小計,,2000\r\n"
                                                         "5/9,GITHUB, INC.,本人,1480\r\n")));
  for (const char* year : {"", "2024"}) {
    QStringList args{"import", "--dry-run", "--account", "銀行", csv};
    // The empty entry runs without --year at all, so the first pass tests the default year.
    if (*year) args << "--year" << year;
    EXPECT_EQ(run(args), 0) << year << err.toStdString();
    // The unquoted comma in the last shop name stays part of the description, printed as a
    // full-width comma, and the amount is still read from the right column.
    EXPECT_EQ(out, QStringLiteral("除外 2行目「山田　太郎　様,4980-****-****-1234,テストカード」：日付も金額もない行です（カードの名義など）\n"
                                  "追加 3行目 2024/05/07 支出Ｏ（既定） コメ 出金 2000\n"
                                  "除外 4行目「5/8,年会費,本人,0」：金額が 0 円の行です\n"
                                  "除外 5行目「,小計,,2000」：合計の行です\n"
                                  "追加 6行目 2024/05/09 支出Ｏ（既定） GITHUB， INC. 出金 1480\n"
                                  "追加 2 件、スキップ 0 件、取り込めません 0 件、除外 3 件（--dry-run のため何も書き込んでいません）\n"))
        << year;
  }
  // The year named puts the lines into that year's months.
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", "--year", "2023", csv}), 0) << err.toStdString();
  // With --year 2023, 5/7 becomes 2023/05/07; only that line is checked.
  EXPECT_TRUE(out.contains(QStringLiteral("追加 3行目 2023/05/07 "))) << out.toStdString();
  // A two-digit year, text and zero are each refused with exit 2 and a message naming the option.
  for (const char* bad : {"23", "abc", "0"}) {
    EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", "--year", bad, csv}), 2) << bad;
    EXPECT_TRUE(err.contains(QStringLiteral("--year"))) << err.toStdString();
  }
}

// The sign is inferred from the running balance: 10000 to 9850 is −150, matching the −150 amount,
// so negatives are money out and positives money in. The balance check then holds as of
// 2024/05/02: 7000 carried in + 3000 − 150 = 9850; the book's 500 on the 3rd comes later and is
// not counted.
TEST_F(ImportCliTest, TheSignOfOneAmountColumnComesFromTheBalanceOrTheUser) {
  // A history as a transit card's: money in is positive, and a running balance (here the bank's:
  // 7,000 carried in).
  const QString csv = statementFile(cp932(QStringLiteral("年月日,お店,金額,残高\r\n"
                                                         "2024/05/01,ﾁｬｰｼﾞ,3000,10000\r\n"
                                                         "2024/05/02,ﾊﾞｲﾃﾝ,-150,9850\r\n")));
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", csv}), 0) << err.toStdString();
  // Each inferred choice is reported on standard error together with the options that would
  // override it, while standard output keeps the per-line report.
  EXPECT_EQ(err, QStringLiteral("列を明細の行から選びました：日付 1列目（年月日）、摘要 2列目（お店）、金額 3列目（金額、正が入金、負が出金）\n"
                                "違うときは --date-column、--description-column、--out-column・--in-column か --amount-column で指定してください\n"
                                "金額の向きを残高の動きから決めました（正が入金、負が出金）。違うときは --amount-sign で指定してください\n"));
  EXPECT_EQ(out, QStringLiteral("追加 2行目 2024/05/01 収入（既定） チャージ 入金 3000\n"
                                "追加 3行目 2024/05/02 支出Ｏ（既定） バイテン 出金 150\n"
                                "追加 2 件、スキップ 0 件、取り込めません 0 件（--dry-run のため何も書き込んでいません）\n"
                                "取り込むと 銀行：2024/05/02 の残高は明細と合っています（9,850 円）\n"));
  // Turned round by the user, the line after the first does not fit the balance: it is shown,
  // not imported.
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", "--amount-sign", "out", csv}), 1) << err.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("取り込めません 3行目「2024/05/02,ﾊﾞｲﾃﾝ,-150,9850」：残高の動き（-150 円）と金額が合いません")))
      << out.toStdString();
  // Giving the direction the balance shows succeeds, and the message about the inferred direction
  // disappears because the sign was not inferred.
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", "--amount-sign", "in", csv}), 0) << err.toStdString();
  EXPECT_FALSE(err.contains(QStringLiteral("残高の動きから"))) << err.toStdString();
  // An unknown direction value is a usage error, exit 2.
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", "--amount-sign", "plus", csv}), 2);
  EXPECT_TRUE(err.contains(QStringLiteral("--amount-sign"))) << err.toStdString();
}

// Without --ofx-account the import refuses and lists each account id. With one named, only that
// statement's transaction and balance are used: 7000 − 500 − 300 = 6200 for 1111 and 7000 − 500 −
// 900 = 5600 for 2222, each matching its LEDGERBAL as of the 31st.
TEST_F(ImportCliTest, AnOfxFileOfSeveralAccountsIsReadForTheOneNamed) {
  // Builds one statement response holding one transaction, in SGML form where most tags are left
  // unclosed.
  const auto statementOf = [](const char* id, const char* type, const char* amount, const char* name, const char* balance) {
    return QStringLiteral("<STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>JPY"
                          "<BANKACCTFROM><BANKID>0001<BRANCHID>001<ACCTID>%1<ACCTTYPE>CHECKING</BANKACCTFROM>"
                          "<BANKTRANLIST><DTSTART>20240501<DTEND>20240531\r\n"
                          "<STMTTRN><TRNTYPE>%2<DTPOSTED>20240507<TRNAMT>%3<FITID>1<NAME>%4</STMTTRN>\r\n"
                          "</BANKTRANLIST><LEDGERBAL><BALAMT>%5<DTASOF>20240531</LEDGERBAL></STMTRS></STMTTRNRS>\r\n")
        .arg(QString::fromUtf8(id), QString::fromUtf8(type), QString::fromUtf8(amount), QString::fromUtf8(name),
             QString::fromUtf8(balance));
  };
  // The header declares UTF-8, which is why this file is written with toUtf8 rather than through
  // the CP932 helper.
  const QString text = QStringLiteral("OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:UTF-8\r\n"
                                      "CHARSET:CSUNICODE\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>"
                                      "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240531"
                                      "<LANGUAGE>JPN</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1>\r\n") +
                       statementOf("1111", "DEBIT", "300", "パン", "6200") + statementOf("2222", "DEBIT", "-900", "コメ", "5600") +
                       QStringLiteral("</BANKMSGSRSV1></OFX>\r\n");
  const QString ofx = statementFile(text.toUtf8(), QStringLiteral("two.ofx"));
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", ofx}), 2);
  // Exit 2 with the file's name, the account count and both ids, followed by a line showing the
  // option to use.
  EXPECT_EQ(err, QStringLiteral("two.ofx: この OFX ファイルには口座が 2 つあります（1111、2222）。取り込む口座を選んでください\n"
                                "--ofx-account 1111 のように口座を指定してください\n"));
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", "--ofx-account", "1111", ofx}), 0) << err.toStdString();
  // A DEBIT with a positive amount is read as money out, and the disagreement between type and
  // sign is reported with the transaction's number, counted from 1.
  EXPECT_EQ(err, QStringLiteral("1件目：TRNTYPE は DEBIT、金額は 300 です。TRNTYPE に従い出金にしました\n"));
  EXPECT_EQ(out, QStringLiteral("追加 1行目 2024/05/07 支出Ｏ（既定） パン 出金 300\n"
                                "追加 1 件、スキップ 0 件、取り込めません 0 件（--dry-run のため何も書き込んでいません）\n"
                                "取り込むと 銀行：2024/05/31 の残高は明細と合っています（6,200 円）\n"));
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", "--ofx-account", "2222", ofx}), 0) << err.toStdString();
  // Line numbers count transactions across the whole file, so the 2222 account's only transaction
  // is number 2.
  EXPECT_EQ(out, QStringLiteral("追加 2行目 2024/05/07 支出Ｏ（既定） コメ 出金 900\n"
                                "追加 1 件、スキップ 0 件、取り込めません 0 件（--dry-run のため何も書き込んでいません）\n"
                                "取り込むと 銀行：2024/05/31 の残高は明細と合っています（5,600 円）\n"));
}

// An unknown header does not stop the import: columns are inferred from the rows, and the note
// column is not chosen. Columns given by number, counting from 1, override the inference.
TEST_F(ImportCliTest, ColumnsPickedByNumberReadAFileWithoutAKnownHeader) {
  const QString csv = statementFile(cp932(QStringLiteral("when,what,note,money\r\n"
                                                         "2024/05/07,ﾊﾟﾝ,x,300\r\n"
                                                         "2024/05/08,ﾍﾝﾋﾟﾝ,y,-120\r\n")));
  // Without the options the columns are found from the rows, and the choice is said.
  EXPECT_EQ(run({"import", "--dry-run", "--account", "銀行", csv}), 0) << err.toStdString();
  // With no balance column, the stated direction is positive for a payment and negative for a
  // refund.
  EXPECT_EQ(err, QStringLiteral("列を明細の行から選びました：日付 1列目（when）、摘要 2列目（what）、金額 4列目（money、正が支払い、負が返金）\n"
                                "違うときは --date-column、--description-column、--out-column・--in-column か --amount-column で指定してください\n"));
  EXPECT_TRUE(out.startsWith(QStringLiteral("追加 2行目 2024/05/07 支出Ｏ（既定） パン 出金 300\n"))) << out.toStdString();
  // A file without a column of dates cannot be read without them.
  const QString noDates = statementFile(cp932(QStringLiteral("when,what,money\r\nきのう,ﾊﾟﾝ,300\r\n")), QStringLiteral("nodates.csv"));
  EXPECT_EQ(run({"import", "--account", "銀行", noDates}), 2);
  EXPECT_TRUE(err.contains(QStringLiteral("--date-column"))) << err.toStdString();
  // Explicit columns 1, 2 and 4 read the same file as before, and the negative line becomes a
  // refund.
  EXPECT_EQ(run({"import", "--account", "銀行", "--date-column", "1", "--description-column", "2", "--amount-column", "4", csv}),
            0)
      << err.toStdString();
  EXPECT_EQ(out, QStringLiteral("追加 2行目 2024/05/07 支出Ｏ（既定） パン 出金 300\n"
                                "追加 3行目 2024/05/08 支出Ｏ（既定） ヘンピン 返金 120\n"
                                "追加 2 件、スキップ 0 件、取り込めません 0 件\n"));
  EXPECT_EQ(bytesOf("G012405.d20"),
            crlf({"0501繰越,1, 7000", "0503コンビニ,2, 500", "0507パン,14, 300", "0508ヘンピン,14,-120"}));
}

// Columns and a sign given on a real import are stored in 取込様式.dat together with the header, and
// later imports of the same header reuse whichever of the two the command line leaves out.
TEST_F(ImportCliTest, ColumnsAndASignGivenOnceAreUsedForTheSameHeaderNextTimeUnlessOthersAreGiven) {
  const QString header = QStringLiteral("when,what,note,money\r\n");
  const QString first = statementFile(cp932(header + QStringLiteral("2024/05/07,ﾊﾟﾝ,ﾁｬｰｼﾞ,300\r\n"
                                                                    "2024/05/08,ﾍﾝﾋﾟﾝ,ﾊﾞｲﾃﾝ,-120\r\n")));
  const QStringList given{"--date-column", "1", "--description-column", "3", "--amount-column", "4", "--amount-sign", "in"};
  // A dry run keeps nothing.
  EXPECT_EQ(run(QStringList{"import", "--dry-run", "--account", "銀行"} + given + QStringList{first}), 0) << err.toStdString();
  // The dry run must not create the layouts file.
  EXPECT_FALSE(exists(QStringLiteral("取込様式.dat")));

  // Description column 3 picks the note column, and sign in turns 300 into money in and −120 into
  // money out.
  EXPECT_EQ(run(QStringList{"import", "--account", "銀行"} + given + QStringList{first}), 0) << err.toStdString();
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, QStringLiteral("追加 2行目 2024/05/07 収入（既定） チャージ 入金 300\n"
                                "追加 3行目 2024/05/08 支出Ｏ（既定） バイテン 出金 120\n"
                                "追加 2 件、スキップ 0 件、取り込めません 0 件\n"));
  // One tab-separated line: date column, description column, two empty fields for columns not
  // given, amount column, sign, then the header's cells.
  EXPECT_EQ(bytesOf(QStringLiteral("取込様式.dat")), crlf({"1\t3\t\t\t4\tin\twhen\twhat\tnote\tmoney"}));
  const QByteArray kept = bytesOf(QStringLiteral("取込様式.dat"));

  // The next statement of that header, without the options, is read as the user said, and
  // the output says so.
  const QString next = statementFile(cp932(header + QStringLiteral("2024/05/09,ﾊﾟﾝ,ｷﾌｷﾝ,500\r\n")), QStringLiteral("next.csv"));
  // Each case runs dry on the same header with part or all of the layout given; err is the exact
  // note saying what was taken from the kept line.
  const struct {
    const char* name;
    QStringList args;
    QString err;
    QString line;
  } cases[] = {
      {"nothing given: the kept columns and sign", {},
       "前に指定した列と金額の向きで読みました（日付 1列目（when）、摘要 3列目（note）、金額 4列目（money）、正が入金）\n",
       "追加 2行目 2024/05/09 収入（既定） キフキン 入金 500\n"},
      {"a sign given: the kept columns", {"--amount-sign", "out"},
       "前に指定した列で読みました（日付 1列目（when）、摘要 3列目（note）、金額 4列目（money））\n",
       "追加 2行目 2024/05/09 支出Ｏ（既定） キフキン 出金 500\n"},
      {"columns given: the kept sign", {"--date-column", "1", "--description-column", "2", "--amount-column", "4"},
       "前に指定した金額の向きで読みました（正が入金）\n", "追加 2行目 2024/05/09 収入（既定） パン 入金 500\n"},
      {"both given: nothing kept is used",
       {"--date-column", "1", "--description-column", "2", "--amount-column", "4", "--amount-sign", "out"}, "",
       "追加 2行目 2024/05/09 支出Ｏ（既定） パン 出金 500\n"},
  };
  // SCOPED_TRACE attaches the case's name to any failure in this iteration; every run is dry, so
  // the kept file must stay byte for byte the same after each one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(QStringList{"import", "--dry-run", "--account", "銀行"} + c.args + QStringList{next}), 0) << err.toStdString();
    EXPECT_EQ(err, c.err);
    EXPECT_TRUE(out.startsWith(c.line)) << out.toStdString();
    EXPECT_EQ(bytesOf(QStringLiteral("取込様式.dat")), kept);
  }

  // Imported with other columns, those are kept in the place of the first.
  EXPECT_EQ(run({"import", "--account", "銀行", "--date-column", "1", "--description-column", "2", "--amount-column", "4", next}), 0)
      << err.toStdString();
  // The line is replaced, not added: the description becomes column 2 while the sign stays in,
  // taken from the kept line because this run gave none.
  EXPECT_EQ(bytesOf(QStringLiteral("取込様式.dat")), crlf({"1\t2\t\t\t4\tin\twhen\twhat\tnote\tmoney"}));
}

// The first line of the layouts file reads but the line after it does not; the whole file is then
// disregarded with a warning, the import goes ahead with inferred columns, and the file is left
// exactly as written.
TEST_F(ImportCliTest, ALayoutsFileThatDoesNotReadIsToldAndTheImportGoesAhead) {
  const QByteArray broken = cp932(QStringLiteral("1\t3\t\t\t4\tin\twhen\twhat\tnote\tmoney\r\n")) + "\x81\x20\xff\r\n";
  writeBytes(QStringLiteral("取込様式.dat"), broken);
  const QString csv = statementFile(cp932(QStringLiteral("when,what,note,money\r\n2024/05/07,ﾊﾟﾝ,ﾁｬｰｼﾞ,300\r\n")));
  EXPECT_EQ(run({"import", "--account", "銀行", csv}), 0) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("。前に指定した列や金額の向きは使わずに読みました\n"))) << err.toStdString();
  // The inferred columns pick description 2 and treat a positive amount as a payment, unlike the
  // kept layout's column 3 and in.
  EXPECT_EQ(out, QStringLiteral("追加 2行目 2024/05/07 支出Ｏ（既定） パン 出金 300\n"
                                "追加 1 件、スキップ 0 件、取り込めません 0 件\n"));
  EXPECT_EQ(bytesOf(QStringLiteral("取込様式.dat")), broken);
}

// One usage case: a test name and the arguments that follow import, with placeholders filled in on
// each run.
struct CannotRunCase {
  const char* name;
  QStringList args;  // "FILE" stands for a good statement file
};

// Parameterized over CannotRunCase, using the same book and files_ as ImportCliTest.
class ImportCliCannotRunTest : public ImportCliTest, public ::testing::WithParamInterface<CannotRunCase> {};

// Each case must fail before touching anything: exit 2, a reason on standard error, nothing on
// standard output and the book unchanged.
TEST_P(ImportCliCannotRunTest, ExitsTwoSayingWhyAndWritesNothing) {
  const QString csv = statementFile(cp932(kBankCsv));
  // The size is passed explicitly because the data begins with a zero byte, which would otherwise
  // end the array at length 0; the unreadable_format case expects exit 2 for this file.
  statementFile(QByteArray("\x00\x01\x02garbage\xff\xfe", 12), QStringLiteral("garbage.bin"));
  QStringList args;
  for (const QString& a : GetParam().args)
    args.append(a == QStringLiteral("FILE") ? csv : a.startsWith(QStringLiteral("DIR/")) ? QFileInfo(csv).absolutePath() + a.mid(3) : a);
  const testbook::Folder before = testbook::snapshot(book);
  EXPECT_EQ(run(QStringList{"import"} + args), 2) << out.toStdString();
  EXPECT_FALSE(err.isEmpty());
  EXPECT_EQ(out, "");
  EXPECT_EQ(testbook::snapshot(book), before);
}

// The lambda at the end turns each case's name into the test's name; among the refusals are
// category 15 as the default, column 0, columns without an amount column, and an amount column
// together with an out column.
INSTANTIATE_TEST_SUITE_P(
    Import, ImportCliCannotRunTest,
    ::testing::Values(CannotRunCase{"no_file", {"--account", "銀行", "DIR/none.csv"}},
                      CannotRunCase{"unreadable_format", {"--account", "銀行", "DIR/garbage.bin"}},
                      CannotRunCase{"no_such_account", {"--account", "郵便局", "FILE"}},
                      CannotRunCase{"no_account_given", {"FILE"}},
                      CannotRunCase{"no_file_given", {"--account", "銀行"}},
                      CannotRunCase{"no_such_default_category", {"--account", "銀行", "--default-category", "ペット", "FILE"}},
                      CannotRunCase{"transfer_as_default_category", {"--account", "銀行", "--default-category", "15", "FILE"}},
                      CannotRunCase{"column_zero", {"--account", "銀行", "--date-column", "0", "--description-column", "2",
                                                    "--amount-column", "3", "FILE"}},
                      CannotRunCase{"columns_without_amount", {"--account", "銀行", "--date-column", "1",
                                                               "--description-column", "2", "FILE"}},
                      CannotRunCase{"amount_and_out_columns", {"--account", "銀行", "--date-column", "1", "--description-column",
                                                               "2", "--out-column", "3", "--amount-column", "4", "FILE"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The program itself runs import, backup and backups in its module (cli/exchange.h), which it
// loads only for them.
TEST_F(ImportCliTest, TheExecutableRunsTheCommandsOfItsModule) {
  // Runs the built executable as a separate process rather than through cli::run, with -d pointing
  // at the book; each command must write nothing to standard error.
  const QString csv = statementFile(cp932(kBankCsv));
  QTemporaryDir backups;
  ASSERT_TRUE(backups.isValid());
  auto start = [&](const QStringList& args, QByteArray* output) {
    QProcess p;
    p.start(QStringLiteral(QUILMO_CLI_PATH), QStringList{QStringLiteral("-d"), book.folder()} + args);
    // Waits up to sixty seconds for each command.
    EXPECT_TRUE(p.waitForFinished(60000));
    *output = p.readAllStandardOutput();
    EXPECT_EQ(p.readAllStandardError(), QByteArray()) << args.join(' ').toStdString();
    return p.exitCode();
  };
  QByteArray output;
  EXPECT_EQ(start({"import", "--dry-run", "--account", "銀行", csv}, &output), 0);
  // Only the end of the output is pinned, so the per-line report printed before the summary is not
  // checked here.
  EXPECT_TRUE(output.endsWith(
      QStringLiteral("追加 2 件、スキップ 1 件、取り込めません 0 件（--dry-run のため何も書き込んでいません）\n"
                     "取り込むと 銀行：2024/05/10 の残高は明細と合っています（255,300 円）\n").toUtf8()))
      << output.toStdString();
  // A backup into a fresh folder must yield exactly one zip.
  EXPECT_EQ(start({"backup", "--to", backups.path()}, &output), 0);
  const QStringList zips = QDir(backups.path()).entryList({QStringLiteral("*.zip")});
  ASSERT_EQ(zips.size(), 1);
  EXPECT_EQ(start({"backups", "--in", backups.path()}, &output), 0);
  // The listing begins with that zip's file name.
  EXPECT_TRUE(output.startsWith(zips[0].toUtf8())) << output.toStdString();
}
