// The statement reader: CSV files of each header family and encoding, quoted fields, the date
// and amount forms, refused lines, OFX 1 and 2 files, and the product a description becomes.
#include <gtest/gtest.h>

#include <array>

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "import/statement.h"
#include "import/statementfiles.h"
#include "ledger/clock.h"
#include "ledger/textchecks.h"

using namespace statement;
using stmtfiles::u;

namespace {

// One line the reader is expected to take. number is the file line where the record starts, or the
// transaction's place in an OFX file. amount is a size only, because the sign is carried by
// direction: a file's -450.00 is expected as 450 with Direction::Out.
struct ExpectedLine {
  int number;
  QDate date;
  const char* description;
  qint64 amount;
  Direction direction;
};

// Checks a statement against the expected lines in order. The size is asserted first so the
// indexing below stays in range. A failed ASSERT returns only from this helper, so a calling loop
// goes on to its next case. Every line compared must have been taken with an empty problem, so
// this helper suits only statements without refused lines.
void expectLines(const Statement& st, const std::vector<ExpectedLine>& expected, const std::string& what) {
  ASSERT_EQ(st.lines.size(), static_cast<qsizetype>(expected.size())) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    const Line& l = st.lines[static_cast<qsizetype>(i)];
    const ExpectedLine& e = expected[i];
    EXPECT_EQ(l.problem, QString()) << what << " line " << i;
    EXPECT_EQ(l.number, e.number) << what << " line " << i;
    EXPECT_EQ(l.date, e.date) << what << " line " << i;
    EXPECT_EQ(l.description, u(e.description)) << what << " line " << i;
    EXPECT_EQ(l.amount, e.amount) << what << " line " << i;
    // Directions are compared by their names so that a mismatch prints readable text rather than
    // enum numbers.
    EXPECT_STREQ(stmtfiles::directionName(l.direction), stmtfiles::directionName(e.direction))
        << what << " line " << i;
  }
}

}  // namespace

// ---- CSV: header families and encodings ----

TEST(StatementCsv, EachHeaderFamilyAndEncodingIsRead) {
  // Each case holds the file's bytes as the stmtfiles helpers encode them and the encoding name
  // the reader must report. It also holds the zero-based columns the reader must pick, where
  // members left unset keep the defaults of Columns, and the lines it must take. Rows that are not
  // purchases, such as the card's totals row, do not appear among the lines at all.
  const struct {
    const char* what;
    QByteArray bytes;
    const char* encoding;
    Columns columns;
    std::vector<ExpectedLine> lines;
  } cases[] = {
      {"bank, two columns, CP932, CR LF, half-width kana",
       stmtfiles::cp932("日付,摘要,出金金額(円),入金金額(円),残高(円)\r\n"
                        "2024/05/03,ﾃﾞﾝｷﾀﾞｲ,5400,,94600\r\n"
                        "2024/05/25,ｷﾕｳﾖ,,\"250,000\",344600\r\n"),
       "CP932",
       {.date = 0, .description = 1, .out = 2, .in = 3},
       {{2, QDate(2024, 5, 3), "ﾃﾞﾝｷﾀﾞｲ", 5400, Direction::Out},
        {3, QDate(2024, 5, 25), "ｷﾕｳﾖ", 250000, Direction::In}}},
      {"card, single column, UTF-8 with BOM, totals row at the end",
       stmtfiles::utf8Bom("ご利用日,ご利用店名・商品名,ご利用金額,支払区分,お支払金額\n"
                          "2024/05/03,スーパーまるや,\"1,280\",1回,\"1,280\"\n"
                          "2024/05/04,スーパーまるや（返品）,-150,1回,-150\n"
                          ",,,合計,\"1,130\"\n"),
       "UTF-8",
       {.date = 0, .description = 1, .amount = 2},
       {{2, QDate(2024, 5, 3), "スーパーまるや", 1280, Direction::Out},
        {3, QDate(2024, 5, 4), "スーパーまるや（返品）", 150, Direction::Refund}}},
      {"bank, UTF-8 without BOM, era dates, お引出し/お預入れ",
       stmtfiles::utf8("お取引日,お取引内容,お引出し,お預入れ,残高\n"
                       "令和6年5月3日,ATM,\"10,000\",,5000\n"
                       "R6.5.10,振込　カ）ヤマダ,,3000,8000\n"),
       "UTF-8",
       {.date = 0, .description = 1, .out = 2, .in = 3},
       {{2, QDate(2024, 5, 3), "ATM", 10000, Direction::Out},
        {3, QDate(2024, 5, 10), "振込　カ）ヤマダ", 3000, Direction::In}}},
      {"card, 利用日/利用店名/利用金額 (the billed amount beside it ignored)",
       stmtfiles::cp932("利用日,利用店名,利用金額,支払金額,備考\r\n"
                        "2024/5/3,ｺﾝﾋﾞﾆ,498,498,\r\n"),
       "CP932",
       {.date = 0, .description = 1, .amount = 2},
       {{2, QDate(2024, 5, 3), "ｺﾝﾋﾞﾆ", 498, Direction::Out}}},
      {"bank, full-width names and units, 勘定日/内容/出金/入金",
       stmtfiles::cp932("勘定日,内容,出金（円）,入金（円）\r\n20240503,手数料,110,\r\n"),
       "CP932",
       {.date = 0, .description = 1, .out = 2, .in = 3},
       {{2, QDate(2024, 5, 3), "手数料", 110, Direction::Out}}},
      {"English, one signed Amount column: negative is money out",
       stmtfiles::utf8("Date,Description,Amount,Balance\r\n"
                       "2024-05-03,Coffee shop,-450.00,9550.00\r\n"
                       "2024-05-25,Salary,250000.00,259550.00\r\n"),
       "UTF-8",
       {.date = 0, .description = 1, .amount = 2},
       {{2, QDate(2024, 5, 3), "Coffee shop", 450, Direction::Out},
        {3, QDate(2024, 5, 25), "Salary", 250000, Direction::In}}},
      {"English, Debit and Credit columns, Payee",
       stmtfiles::utf8("Transaction Date,Payee,Memo,Debit,Credit\n"
                       "2024/05/03,Bakery,bread,320,\n"
                       "2024/05/04,Refund,,,100\n"),
       "UTF-8",
       {.date = 0, .description = 1, .out = 3, .in = 4},
       {{2, QDate(2024, 5, 3), "Bakery", 320, Direction::Out},
        {3, QDate(2024, 5, 4), "Refund", 100, Direction::In}}},
      {"preamble of account and period lines before the header",
       stmtfiles::cp932("口座番号,1234567\r\n"
                        "照会期間,2024/05/01～2024/05/31\r\n"
                        "\r\n"
                        "取引日,取引内容,支払金額,入金金額,残高\r\n"
                        "2024/5/3,カード,100,,900\r\n"),
       "CP932",
       {.date = 0, .description = 1, .out = 2, .in = 3},
       {{5, QDate(2024, 5, 3), "カード", 100, Direction::Out}}},
  };
  // ASSERT_TRUE on ok ends the whole test at the first case that cannot be read, because a fatal
  // assertion returns from the test body. The EXPECTs that follow keep reporting every mismatch of
  // a case that was read.
  for (const auto& c : cases) {
    const Statement st = readStatement(c.bytes);
    ASSERT_TRUE(st.ok) << c.what << ": " << st.error.toStdString();
    EXPECT_EQ(st.format, Format::Csv) << c.what;
    EXPECT_EQ(st.encoding, QString::fromLatin1(c.encoding)) << c.what;
    // The header must be recognised in every case, the preamble case included. There the header is
    // the fourth file line, after the account, period and blank lines, so the first purchase is
    // numbered 5.
    EXPECT_TRUE(st.headerRecognised) << c.what;
    EXPECT_EQ(st.columns, c.columns) << c.what;
    expectLines(st, c.lines, c.what);
  }
}

TEST(StatementCsv, Cp932HalfWidthKanaThatIsAlsoValidUtf8IsReadAsCp932) {
  // ﾗｱ in CP932 is D7 B1, a valid two-byte UTF-8 sequence (a Hebrew letter).
  const QByteArray bytes = stmtfiles::cp932("Date,Description,Amount\r\n2024-05-03,ﾗｱ,-100\r\n");
  // Checks the premise of this test: the encoded description must be exactly these two bytes, or
  // the reader would not face a file that also reads as valid UTF-8.
  ASSERT_EQ(bytes.mid(bytes.indexOf("03,") + 3, 2), QByteArray("\xD7\xB1"));
  const Statement st = readStatement(bytes);
  ASSERT_TRUE(st.ok);
  // Every byte of the file would also decode as UTF-8, yet the reader must name CP932 and return
  // the half-width kana rather than what a UTF-8 reading would give.
  EXPECT_EQ(st.encoding, QStringLiteral("CP932"));
  ASSERT_EQ(st.lines.size(), 1);
  EXPECT_EQ(st.lines[0].description, u("ﾗｱ"));
}

TEST(StatementCsv, BytesOfNeitherEncodingAndEmptyFilesAreRefused) {
  // Four inputs, each refused as a whole. Two have bytes the test expects to fit neither UTF-8 nor
  // CP932. The third is an empty array, and the fourth holds only two blank CR LF lines with no
  // record in them.
  for (const QByteArray& bytes : {QByteArray("\xEF\xBB\xBF\xFF\xFE,\x80"), QByteArray("a,b\r\n\x81"), QByteArray(), QByteArray("\r\n\r\n")}) {
    const Statement st = readStatement(bytes);
    // The bytes are printed in hex so that a failure names the input whatever its encoding.
    EXPECT_FALSE(st.ok) << bytes.toHex().toStdString();
    EXPECT_FALSE(st.error.isEmpty()) << bytes.toHex().toStdString();
  }
}

TEST(StatementCsv, QuotedFieldsHoldCommasQuotesAndLineBreaks) {
  const QByteArray bytes = stmtfiles::cp932(
      "日付,摘要,出金,入金\r\n"
      "2024/05/03,\"ABC,DEF\r\n2行目 \"\"特売\"\"\",\"1,234\",\r\n"
      "2024/05/04,\"\",100,\r\n");
  const Statement st = readStatement(bytes);
  ASSERT_TRUE(st.ok) << st.error.toStdString();
  expectLines(st,
              {{2, QDate(2024, 5, 3), "ABC,DEF\r\n2行目 \"特売\"", 1234, Direction::Out},
               {4, QDate(2024, 5, 4), "（摘要なし）", 100, Direction::Out}},
              "quoted");
  // text keeps the record exactly as it stood in the file, with the doubled quotes and the inner
  // line break, but without the CR LF that ends it.
  EXPECT_EQ(st.lines[0].text, u("2024/05/03,\"ABC,DEF\r\n2行目 \"\"特売\"\"\",\"1,234\","));
  // productOf turns the ASCII comma into a full-width one and the line break into one space. It
  // keeps the quotes that the reader has already undoubled.
  EXPECT_EQ(productOf(st.lines[0].description), u("ABC，DEF 2行目 \"特売\""));
}

TEST(StatementCsv, SplittingRecordsFollowsRfc4180) {
  const QList<Record> records = splitCsvRecords(u("a,\"b\"\"c\",\"d\ne\"\r\nf,,\rg\n\"open,\nrest"));
  ASSERT_EQ(records.size(), 4);
  EXPECT_EQ(records[0].fields, QStringList({"a", "b\"c", "d\ne"}));
  EXPECT_EQ(records[0].line, 1);
  EXPECT_EQ(records[1].fields, QStringList({"f", "", ""}));
  EXPECT_EQ(records[1].line, 3);
  EXPECT_EQ(records[2].fields, QStringList({"g"}));
  EXPECT_EQ(records[2].line, 4);
  EXPECT_EQ(records[3].line, 5);
  EXPECT_TRUE(records[3].unclosedQuote);
  EXPECT_FALSE(records[0].unclosedQuote);
}

TEST(StatementCsv, AnUnclosedQuoteRefusesItsRecordOnly) {
  const Statement st = readStatement(stmtfiles::utf8("日付,摘要,出金,入金\n2024/05/03,A,100,\n2024/05/04,\"B,200,\n"));
  ASSERT_TRUE(st.ok);
  ASSERT_EQ(st.lines.size(), 2);
  EXPECT_TRUE(st.lines[0].problem.isEmpty());
  EXPECT_EQ(st.lines[1].number, 3);
  EXPECT_TRUE(st.lines[1].problem.contains(u("\""))) << st.lines[1].problem.toStdString();
}

TEST(StatementCsv, UnrecognisedHeaderGivesTheHeaderToPickColumnsFrom) {
  const QByteArray bytes = stmtfiles::cp932(
      "口座,0001234\r\n"
      "年月日,お取扱内容,金額,残高\r\n"
      "2024/05/03,ｽｰﾊﾟｰ,\"1,500\",8500\r\n"
      "2024/05/04,返金,-200,8700\r\n");
  // Not recognised by its names: the columns are found from the rows, and the header is there
  // for the user to pick others.
  const Statement st = readStatement(bytes);
  ASSERT_TRUE(st.ok) << st.error.toStdString();
  EXPECT_FALSE(st.headerRecognised);
  EXPECT_TRUE(st.columnsGuessed);
  EXPECT_EQ(st.header, QStringList({u("年月日"), u("お取扱内容"), u("金額"), u("残高")}));
  EXPECT_EQ(st.columns, (Columns{.date = 0, .description = 1, .amount = 2}));

  // The picked columns: the preamble and the header row are passed over; a single amount
  // column is read the card way.
  const Statement picked = readStatement(bytes, Columns{.date = 0, .description = 1, .amount = 2});
  ASSERT_TRUE(picked.ok) << picked.error.toStdString();
  EXPECT_FALSE(picked.headerRecognised);
  expectLines(picked,
              {{3, QDate(2024, 5, 3), "ｽｰﾊﾟｰ", 1500, Direction::Out},
               {4, QDate(2024, 5, 4), "返金", 200, Direction::Refund}},
              "picked");

  // Picked out and in columns of a headerless file.
  const Statement twoColumns =
      readStatement(stmtfiles::utf8("2024/05/03,A,100,\n2024/05/04,B,,50\n"), Columns{.date = 0, .description = 1, .out = 2, .in = 3});
  // With no header at all the first record is data, so numbering starts at 1. Each row fills only
  // one of the picked out and in columns.
  ASSERT_TRUE(twoColumns.ok);
  expectLines(twoColumns,
              {{1, QDate(2024, 5, 3), "A", 100, Direction::Out}, {2, QDate(2024, 5, 4), "B", 50, Direction::In}},
              "headerless");

  // Columns without a date or any amount are refused as a whole.
  const Statement noAmount = readStatement(bytes, Columns{.date = 0, .description = 1});
  // These same bytes read well with guessed columns, yet a choice that names no amount column
  // makes ok false and sets an error.
  EXPECT_FALSE(noAmount.ok);
  EXPECT_FALSE(noAmount.error.isEmpty());
}

TEST(StatementCsv, PickedColumnsOverrideARecognisedHeader) {
  const QByteArray bytes = stmtfiles::utf8("日付,摘要,メモ,出金,入金\n2024/05/03,ATM,コンビニ,1000,\n");
  // The description is picked from column 2 (メモ), so the line reads コンビニ rather than the ATM of
  // the recognised 摘要 column. headerRecognised still reports that the names were known.
  const Statement st = readStatement(bytes, Columns{.date = 0, .description = 2, .out = 3, .in = 4});
  ASSERT_TRUE(st.ok);
  EXPECT_TRUE(st.headerRecognised);
  expectLines(st, {{2, QDate(2024, 5, 3), "コンビニ", 1000, Direction::Out}}, "override");

  // The column an English header names "Amount" keeps the bank's signs when picked; another
  // single column picked is read the card way.
  const QByteArray english = stmtfiles::utf8("Date,Description,Amount,Fee\n2024-05-03,Shop,-450,-100\n");
  // Picking column 2, named Amount, keeps the bank's meaning of the sign: -450 is money out of
  // 450.
  const Statement same = readStatement(english, Columns{.date = 0, .description = 1, .amount = 2});
  ASSERT_TRUE(same.ok);
  expectLines(same, {{2, QDate(2024, 5, 3), "Shop", 450, Direction::Out}}, "English amount picked");
  // Column 3, Fee, has no both-ways name, so -100 is read the card way: a negative amount is a
  // refund of 100.
  const Statement other = readStatement(english, Columns{.date = 0, .description = 1, .amount = 3});
  ASSERT_TRUE(other.ok);
  expectLines(other, {{2, QDate(2024, 5, 3), "Shop", 100, Direction::Refund}}, "another column picked");
}

TEST(StatementCsv, ColumnsOfAHeaderAreFoundByTheirNames) {
  // Header order does not matter: each role is found by its name wherever it stands, here in
  // reversed order.
  EXPECT_EQ(columnsOfHeader({u("残高"), u("入金"), u("出金"), u("摘要"), u("日付")}),
            (Columns{.date = 4, .description = 3, .out = 2, .in = 1}));
  // Two date columns: the earlier name of the list wins (取引日 over 勘定日).
  EXPECT_EQ(columnsOfHeader({u("勘定日"), u("取引日"), u("摘要"), u("出金"), u("入金")}),
            (Columns{.date = 1, .description = 2, .out = 3, .in = 4}));
  // Names match regardless of letter case, full-width form or surrounding spaces. DATE, ＭＥＭＯ and "
  // amount " give date, description and a single amount column.
  EXPECT_EQ(columnsOfHeader({u("DATE"), u("ＭＥＭＯ"), u(" amount ")}), (Columns{.date = 0, .description = 1, .amount = 2}));
  // A header needs both a description and an amount column. 日付,摘要 lacks an amount, 日付,出金 lacks a
  // description, and the empty header lacks both, so each gives no columns.
  EXPECT_FALSE(columnsOfHeader({u("日付"), u("摘要")}));
  EXPECT_FALSE(columnsOfHeader({u("日付"), u("出金")}));
  EXPECT_FALSE(columnsOfHeader({}));
}

TEST(StatementCsv, BadLinesAreRefusedWithTheirReasonAmongGoodOnes) {
  const QByteArray bytes = stmtfiles::cp932(
      "日付,摘要,出金,入金\r\n"
      "2024/05/01,良い行,100,\r\n"
      "2024/2/30,ない日,100,\r\n"
      "2024/05/02,両方空,,\r\n"
      "2024/05/03,両方あり,100,200\r\n"
      "小計,日付でない,300,\r\n"
      ",日付なし,400,\r\n"
      "2024/05/04,端数,12.5,\r\n"
      "2024/05/05,読めない,abc,\r\n"
      "2024/05/06,ゼロ,0,\r\n"
      "2024/05/06,片方ゼロ,0,700\r\n"
      ",（注記の行）,,\r\n"
      ",,,\r\n"
      "2024/05/07,最後の良い行,,800\r\n");
  const Statement st = readStatement(bytes);
  ASSERT_TRUE(st.ok);
  const struct {
    int number;
    const char* problemHas;  // "" = taken
  } expected[] = {
      {2, ""},     {3, "2024/2/30"}, {4, "空"}, {5, "両方"}, {7, "日付がありません"},
      {8, "端数"}, {9, "abc"},       {11, ""},  {14, ""},
  };
  // The subtotal and the line of 0 yen are left out, not refused.
  ASSERT_EQ(st.leftOut.size(), 2);
  EXPECT_EQ(st.leftOut[0].number, 6);
  EXPECT_EQ(st.leftOut[1].number, 10);
  ASSERT_EQ(st.lines.size(), static_cast<qsizetype>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Line& l = st.lines[static_cast<qsizetype>(i)];
    EXPECT_EQ(l.number, expected[i].number) << i;
    if (*expected[i].problemHas == 0) {
      EXPECT_TRUE(l.problem.isEmpty()) << l.number << ": " << l.problem.toStdString();
    } else {
      EXPECT_TRUE(l.problem.contains(u(expected[i].problemHas)))
          << l.number << ": " << l.problem.toStdString();
    }
  }
  // A refused line keeps its raw text, without the line ending, so the user can see what the file
  // held.
  EXPECT_EQ(st.lines[1].text, u("2024/2/30,ない日,100,"));
  for (const Line& l : st.lines) EXPECT_EQ(l.date.isValid(), l.problem.isEmpty()) << l.number;
  EXPECT_EQ(st.lines[7].amount, 700);
  EXPECT_EQ(st.lines[7].direction, Direction::In);
}

// The header names of the statements households download (made-up rows in each layout), and
// the sign of a single amount column by the kind of its name: a column for money both ways is
// negative for money out, a card's amount used is positive for spending.
TEST(StatementLayouts, HeaderNamesOfBanksCardsAndAppsAreRecognised) {
  // The postal bank case puts 受入 (in) before 払出 (out), so in is column 1 and out is column 2. The
  // household app case has its date in column 1, after a 計算対象 column. Together they show that
  // roles are found by name, not by position.
  const struct {
    const char* what;
    QByteArray bytes;
    Columns columns;
    std::vector<ExpectedLine> lines;
  } cases[] = {
      {"online bank: 取引日, 入出金(円) both ways, 取引後残高, 入出金内容",
       stmtfiles::cp932("取引日,入出金(円),取引後残高(円),入出金内容\r\n"
                        "20240503,-330,9670,振込手数料\r\n"
                        "20240525,250000,259670,給与　テスト商事\r\n"),
       {.date = 0, .description = 3, .amount = 1},
       {{2, QDate(2024, 5, 3), "振込手数料", 330, Direction::Out},
        {3, QDate(2024, 5, 25), "給与　テスト商事", 250000, Direction::In}}},
      {"household app export: 日付, 内容, 金額（円） both ways",
       stmtfiles::utf8Bom("計算対象,日付,内容,金額（円）,保有金融機関,大項目,中項目,メモ,振替,ID\n"
                          "1,2024/05/03,コンビニ,-498,テストカード,食費,食料品,,0,abc1\n"
                          "1,2024/05/25,給与,250000,テスト銀行,収入,給与,,0,abc2\n"),
       {.date = 1, .description = 2, .amount = 3},
       {{2, QDate(2024, 5, 3), "コンビニ", 498, Direction::Out},
        {3, QDate(2024, 5, 25), "給与", 250000, Direction::In}}},
      {"postal bank: 取引日, 受入金額（円）, 払出金額（円）, 詳細１",
       stmtfiles::cp932("取引日,受入金額（円）,払出金額（円）,詳細１,詳細２,現在（貸付）高\r\n"
                        "2024/05/03,,5000,ＡＴＭ,,95000\r\n"
                        "2024/05/10,1200,,振込,テスト,96200\r\n"),
       {.date = 0, .description = 3, .out = 2, .in = 1},
       {{2, QDate(2024, 5, 3), "ＡＴＭ", 5000, Direction::Out}, {3, QDate(2024, 5, 10), "振込", 1200, Direction::In}}},
      {"bank: 取扱日付, 摘要内容, 支払い金額, 預かり金額",
       stmtfiles::cp932("取扱日付,摘要内容,支払い金額,預かり金額,差引残高\r\n"
                        "2024/05/03,カード,\"1,000\",,9000\r\n"
                        "2024/05/04,振込,,500,9500\r\n"),
       {.date = 0, .description = 1, .out = 2, .in = 3},
       {{2, QDate(2024, 5, 3), "カード", 1000, Direction::Out}, {3, QDate(2024, 5, 4), "振込", 500, Direction::In}}},
      {"bank: 取引年月日, 取引内容, お支払金額, お預り金額",
       stmtfiles::cp932("取引年月日,取引内容,お支払金額,お預り金額,残高\r\n2024/05/03,電気,4000,,6000\r\n"),
       {.date = 0, .description = 1, .out = 2, .in = 3},
       {{2, QDate(2024, 5, 3), "電気", 4000, Direction::Out}}},
      {"bank: 月日, 出金金額（円）, 入金金額（円）, 利用店舗",
       stmtfiles::cp932("月日,利用店舗,出金金額（円）,入金金額（円）\r\n2024/05/03,ドラッグ,800,\r\n"),
       {.date = 0, .description = 1, .out = 2, .in = 3},
       {{2, QDate(2024, 5, 3), "ドラッグ", 800, Direction::Out}}},
      {"card: 利用日/キャンセル日, 利用店名・商品名, 利用金額（税込） positive for spending",
       stmtfiles::utf8("利用日/キャンセル日,利用店名・商品名,利用者区分,利用金額（税込）\n"
                       "2024/05/03,ネットショップ,本人,2980\n"
                       "2024/05/06,ネットショップ,本人,-2980\n"),
       {.date = 0, .description = 1, .amount = 3},
       {{2, QDate(2024, 5, 3), "ネットショップ", 2980, Direction::Out},
        {3, QDate(2024, 5, 6), "ネットショップ", 2980, Direction::Refund}}},
      {"card: ご利用年月日, ご利用箇所, ご利用額",
       stmtfiles::cp932("ご利用年月日,ご利用箇所,ご利用額\r\n2024/05/03,ガソリン,4500\r\n"),
       {.date = 0, .description = 1, .amount = 2},
       {{2, QDate(2024, 5, 3), "ガソリン", 4500, Direction::Out}}},
      {"prepaid: 月日, 入金・利用額 both ways, 利用店舗",
       stmtfiles::utf8("月日,利用店舗,入金・利用額\n2024/05/03,売店,-150\n2024/05/04,チャージ,3000\n"),
       {.date = 0, .description = 1, .amount = 2},
       {{2, QDate(2024, 5, 3), "売店", 150, Direction::Out}, {3, QDate(2024, 5, 4), "チャージ", 3000, Direction::In}}},
  };
  for (const auto& c : cases) {
    const Statement st = readStatement(c.bytes);
    ASSERT_TRUE(st.ok) << c.what << ": " << st.error.toStdString();
    EXPECT_TRUE(st.headerRecognised) << c.what;
    EXPECT_EQ(st.columns, c.columns) << c.what;
    expectLines(st, c.lines, c.what);
  }
}

// Where no header is known, or there is none, the columns are found from the rows: the date
// column is the one of dates, the amounts the columns of amounts, the description the column of
// texts; the statement says which it chose.
TEST(StatementLayouts, ColumnsAreFoundFromTheRowsWhereNoHeaderIsKnown) {
  // Each case gives the columns the reader must guess and the note it writes for the user. The
  // note names each role by its one-based column and, when the first row serves as a header, adds
  // that column's header name in parentheses.
  const struct {
    const char* what;
    QByteArray bytes;
    Columns columns;
    const char* note;
    std::vector<ExpectedLine> lines;
  } cases[] = {
      {"card statement without a header: a card-holder line, then the purchases and a total",
       stmtfiles::cp932("山田　太郎　様,4980-****-****-1234,テストカード\r\n"
                        "2024/05/03,ｾﾌﾞﾝ,498,１,１,498,\r\n"
                        "2024/05/04,書店,\"1,200\",１,１,\"1,200\",\r\n"
                        ",,,,,\"1,698\",\r\n"),
       {.date = 0, .description = 1, .amount = 2},
       "列を明細の行から選びました：日付 1列目、摘要 2列目、金額 3列目（正が支払い、負が返金）",
       {{2, QDate(2024, 5, 3), "ｾﾌﾞﾝ", 498, Direction::Out}, {3, QDate(2024, 5, 4), "書店", 1200, Direction::Out}}},
      {"card statement without a header, a shop name with an unquoted comma",
       stmtfiles::cp932("2024/05/03,ｾﾌﾞﾝ,498,１,１,498,\r\n"
                        "2024/05/04,GITHUB, INC.,1480,１,１,1480,\r\n"
                        "2024/05/05,書店,\"1,200\",１,１,\"1,200\",\r\n"),
       {.date = 0, .description = 1, .amount = 2},
       "列を明細の行から選びました：日付 1列目、摘要 2列目、金額 3列目（正が支払い、負が返金）",
       {{1, QDate(2024, 5, 3), "ｾﾌﾞﾝ", 498, Direction::Out},
        {2, QDate(2024, 5, 4), "GITHUB, INC.", 1480, Direction::Out},
        {3, QDate(2024, 5, 5), "書店", 1200, Direction::Out}}},
      {"unknown header names, money out and in in two columns of which each row fills one",
       stmtfiles::utf8("年月日,お店,支出額,収入額,メモ\n2024/04/03,パン屋,300,,\n2024/04/05,返品,,120,\n"),
       {.date = 0, .description = 1, .out = 2, .in = 3},
       "列を明細の行から選びました：日付 1列目（年月日）、摘要 2列目（お店）、出金 3列目（支出額）、入金 4列目（収入額）",
       {{2, QDate(2024, 4, 3), "パン屋", 300, Direction::Out}, {3, QDate(2024, 4, 5), "返品", 120, Direction::In}}},
  };
  for (const auto& c : cases) {
    const Statement st = readStatement(c.bytes);
    ASSERT_TRUE(st.ok) << c.what << ": " << st.error.toStdString();
    EXPECT_FALSE(st.headerRecognised) << c.what;
    EXPECT_TRUE(st.columnsGuessed) << c.what;
    EXPECT_EQ(st.columns, c.columns) << c.what;
    EXPECT_EQ(st.columnsNote, u(c.note)) << c.what;
    expectLines(st, c.lines, c.what);
  }
  // Rows without a column of dates or of amounts leave the choice to the user.
  for (const char* text : {"a,b,c\n1,2,3\n", "日付なし,x,100\nまた,y,200\n", "2024/05/03,x,y\n2024/05/04,z,w\n"}) {
    const Statement st = readStatement(stmtfiles::utf8(text));
    EXPECT_FALSE(st.ok) << text;
    EXPECT_FALSE(st.columnsGuessed) << text;
    EXPECT_FALSE(st.header.isEmpty()) << text;
  }
}

// The sign of one amount column: by the kind of its name, turned round by the user, or, where
// neither says, by the running balance; every line is checked against the change of the
// balance, and a line that does not fit is refused with the reason.
TEST(StatementBalance, TheSignComesFromTheHeaderTheUserOrTheBalanceAndEachLineIsChecked) {
  const QByteArray signedBank = stmtfiles::cp932("取引日,入出金(円),取引後残高(円),入出金内容\r\n"
                                                 "20240503,-330,9670,振込手数料\r\n"
                                                 "20240525,250000,259670,給与\r\n");
  // Traced for plusIsIn: 3000 brings the balance to 3000, then -150 gives 2850 and -200 gives
  // 2650. Each change equals its amount, so plus means money in and the sign is read the bank way.
  const QByteArray plusIsIn = stmtfiles::utf8("年月日,お店,金額,残高\n"
                                              "2024/05/01,チャージ,3000,3000\n"
                                              "2024/05/02,売店,-150,2850\n"
                                              "2024/05/03,改札,-200,2650\n");
  // plusIsOut has the same balances with the amounts negated. The change from 3000 to 2850 is -150
  // while the amount is 150, so plus means spending and the card way is used. Its first line,
  // -3000, becomes a refund.
  const QByteArray plusIsOut = stmtfiles::utf8("年月日,お店,金額,残高\n"
                                               "2024/05/01,チャージ,-3000,3000\n"
                                               "2024/05/02,売店,150,2850\n"
                                               "2024/05/03,改札,200,2650\n");
  // newestFirst is checked from each line to the one after it in the file: 2650 is 2850 minus 200,
  // and 2850 is 3000 minus 150.
  const QByteArray newestFirst = stmtfiles::utf8("年月日,お店,金額,残高\n"
                                                 "2024/05/03,改札,-200,2650\n"
                                                 "2024/05/02,売店,-150,2850\n"
                                                 "2024/05/01,チャージ,3000,3000\n");
  // With every line on one day the dates cannot give the order, but the balances still do. The
  // closing balance is 2650, the balance of the file's first row.
  const QByteArray sameDayNewestFirst = stmtfiles::utf8("年月日,お店,金額,残高\n"
                                                        "2024/05/03,改札,-200,2650\n"
                                                        "2024/05/03,売店,-150,2850\n"
                                                        "2024/05/03,チャージ,3000,3000\n");
  // The balance rises with the purchases, newest first: 1000 after 売店 and then 1500 after the 500
  // of 書店. The closing balance expected for this card is therefore -1500.
  const QByteArray sameDayCard = stmtfiles::utf8("利用日,利用店名,利用金額,残高\n"
                                                 "2024/05/03,書店,500,1500\n"
                                                 "2024/05/03,売店,1000,1000\n");
  // A header of names no bank uses: the running balance is found from the rows.
  const QByteArray unnamedBalance = stmtfiles::utf8("when,what,yen,bal\n"
                                                    "2024/05/01,Coffee,-450,9550\n"
                                                    "2024/05/02,Salary,1000,10550\n"
                                                    "2024/05/03,Tea,-200,10350\n");
  const QByteArray lineMissing = stmtfiles::cp932("日付,摘要,出金,入金,残高\r\n"
                                                  "2024/05/01,A,100,,900\r\n"
                                                  "2024/05/03,C,300,,400\r\n"
                                                  "2024/05/04,D,,50,450\r\n");
  const struct {
    const char* what;
    QByteArray bytes;
    std::optional<AmountSign> sign;
    std::vector<const char*> directions;  // per line; "!" = refused by the balance
    std::optional<AmountSign> signRead;
    ClosingBalance closing;  // the statement's own last balance, as the account holds it
  } cases[] = {
      {"both-ways column by its name", signedBank, std::nullopt, {"Out", "In"}, AmountSign::Bank, {QDate(2024, 5, 25), 259670}},
      {"both-ways column turned round by the user: the balance refuses what does not fit",
       signedBank, AmountSign::Card, {"Refund", "!"}, AmountSign::Card, {QDate(2024, 5, 25), 259670}},
      {"columns found from the rows, plus for money in: the balance decides", plusIsIn, std::nullopt,
       {"In", "Out", "Out"}, AmountSign::Bank, {QDate(2024, 5, 3), 2650}},
      {"columns found from the rows, plus for spending: the balance decides", plusIsOut, std::nullopt,
       {"Refund", "Out", "Out"}, AmountSign::Card, {QDate(2024, 5, 3), 2650}},
      {"newest first", newestFirst, std::nullopt, {"Out", "Out", "In"}, AmountSign::Bank, {QDate(2024, 5, 3), 2650}},
      {"newest first, every line of one day", sameDayNewestFirst, std::nullopt, {"Out", "Out", "In"}, AmountSign::Bank,
       {QDate(2024, 5, 3), 2650}},
      // The balance grows with the purchases: what is owed, which the card's account holds as
      // a negative balance.
      {"a card's amounts, newest first on one day", sameDayCard, std::nullopt, {"Out", "Out"}, AmountSign::Card,
       {QDate(2024, 5, 3), -1500}},
      {"a balance column found from the rows decides the sign", unnamedBalance, std::nullopt, {"Out", "In", "Out"},
       AmountSign::Bank, {QDate(2024, 5, 3), 10350}},
      {"a line left out of the statement shows at the line after it", lineMissing, std::nullopt,
       {"Out", "!", "In"}, std::nullopt, {QDate(2024, 5, 4), 450}},
  };
  // Each case reads its bytes with only the sign option set. An empty sign lets the header name or
  // the running balance decide.
  for (const auto& c : cases) {
    ReadOptions options;
    options.sign = c.sign;
    const Statement st = readStatement(c.bytes, options);
    ASSERT_TRUE(st.ok) << c.what << ": " << st.error.toStdString();
    ASSERT_EQ(st.lines.size(), static_cast<qsizetype>(c.directions.size())) << c.what;
    for (size_t i = 0; i < c.directions.size(); ++i) {
      const Line& l = st.lines[qsizetype(i)];
      // "!" marks a line refused by the balance check; its problem must begin with 残高, like the
      // full message checked at the end of this test.
      if (std::string(c.directions[i]) == "!") {
        EXPECT_TRUE(l.problem.startsWith(u("残高"))) << c.what << " line " << i << ": " << l.problem.toStdString();
      } else {
        EXPECT_EQ(l.problem, QString()) << c.what << " line " << i;
        EXPECT_STREQ(stmtfiles::directionName(l.direction), c.directions[i]) << c.what << " line " << i;
      }
    }
    // The reader reports back the sign it settled on. lineMissing has separate out and in columns,
    // so no sign is read and the expected value is empty.
    EXPECT_EQ(st.sign, c.signRead) << c.what;
    // Every case has a balance column, so each gives a closing balance: the date and balance of
    // the newest line, at whichever end of the file that line sits.
    ASSERT_TRUE(st.closing.has_value()) << c.what;
    EXPECT_EQ(st.closing->date, c.closing.date) << c.what;
    EXPECT_EQ(st.closing->balance, c.closing.balance) << c.what;
  }
  // Without a balance column a statement gives no closing balance.
  EXPECT_FALSE(readStatement(stmtfiles::utf8("日付,摘要,出金,入金\n2024/05/01,A,100,\n")).closing.has_value());
  // A column found from the rows is a balance only when every line's amount is its change: a
  // column of numbers that is not (a reference number) is left alone, and the card way stays.
  const Statement numbered = readStatement(stmtfiles::utf8("when,what,yen,ref\n"
                                                           "2024/05/01,Coffee,-450,1001\n"
                                                           "2024/05/02,Salary,1000,1002\n"));
  ASSERT_TRUE(numbered.ok) << numbered.error.toStdString();
  // The ref column goes from 1001 to 1002, a change of 1, against amounts of -450 and 1000, so it
  // is not a balance. The statement gets no closing balance and no note, and the amount column
  // keeps the card way.
  EXPECT_FALSE(numbered.closing.has_value());
  EXPECT_EQ(numbered.sign, AmountSign::Card);
  EXPECT_TRUE(numbered.notes.isEmpty()) << numbered.notes.join("/").toStdString();
  const Statement found = readStatement(unnamedBalance);
  // A balance column found from the rows is reported in notes, which name its one-based position
  // and its header, bal.
  EXPECT_EQ(found.notes, QStringList{u("4列目（bal）を残高の列として、各行の金額と照らし合わせました")});
  // The refusal names the change of the balance.
  const Statement missing = readStatement(lineMissing);
  // The message gives the change of the balance, here 400 - 900 = -500 yen, and names the two
  // likely causes for the user.
  EXPECT_EQ(missing.lines[1].problem,
            u("残高の動き（-500 円）と金額が合いません（前に抜けている行があるか、金額の向きが違います）"));
}

// ---- CSV: what the rows of real statements hold ----

// Statements in the layouts of payment apps, banks and card companies (made-up data): the empty
// amount written "-", dates without a year, empty descriptions, a shop name with an unquoted
// comma, card-holder, total and 0 yen lines between the purchases.
TEST(StatementRows, RowsAsBanksCardsAndAppsWriteThemAreRead) {
  // Dates written without a year are placed against this fixed today, 2024-05-15. The clock is
  // reset at the end of the test.
  ledger::setToday(QDate(2024, 5, 15));
  // Year-less dates traced with today at 2024-05-15: 12/28 in 2024 would be later than today, so
  // it falls in 2023, while 4月30日 and 5/2 stay in 2024. With the year option 2022, both dates take
  // 2022. In the bank case the anchor is the last dated line, 2023/01/10; 12/28 of 2023 would come
  // after it, so that date falls in 2022.
  const struct {
    const char* what;
    QByteArray bytes;
    std::optional<int> year;
    std::vector<ExpectedLine> lines;
    std::vector<int> leftOut;  // the file lines left out (not purchases), in file order
  } cases[] = {
      {"payment app: \"-\" and \"－\" for an empty amount, a time after the date, the shop in 取引先",
       stmtfiles::utf8Bom("取引日,出金金額（円）,入金金額（円）,海外出金金額,通貨,取引内容,取引先,取引方法,取引番号\n"
                          "2024/05/03 12:34:56,\"1,280\",-,-,-,支払い,カフェ・テスト,残高,T0001\n"
                          "2024/05/05 09:00:00,－,3000,-,-,チャージ,テスト銀行,銀行口座,T0002\n"),
       std::nullopt,
       {{2, QDate(2024, 5, 3), "カフェ・テスト", 1280, Direction::Out},
        {3, QDate(2024, 5, 5), "テスト銀行", 3000, Direction::In}},
       {}},
      {"card: dates without a year fall within the twelve months up to today",
       stmtfiles::cp932("ご利用日,ご利用店名,ご利用金額\r\n"
                        "12/28,書店,990\r\n"
                        "4月30日,スーパー,\"1,280\"\r\n"
                        "5/2,ｶﾞｿﾘﾝ,4500\r\n"),
       std::nullopt,
       {{2, QDate(2023, 12, 28), "書店", 990, Direction::Out},
        {3, QDate(2024, 4, 30), "スーパー", 1280, Direction::Out},
        {4, QDate(2024, 5, 2), "ｶﾞｿﾘﾝ", 4500, Direction::Out}},
       {}},
      {"card: the year named for dates without one",
       stmtfiles::cp932("ご利用日,ご利用店名,ご利用金額\r\n12/28,書店,990\r\n4月30日,スーパー,1280\r\n"),
       2022,
       {{2, QDate(2022, 12, 28), "書店", 990, Direction::Out}, {3, QDate(2022, 4, 30), "スーパー", 1280, Direction::Out}},
       {}},
      {"bank: a date without a year takes the year of the statement's last dated line",
       stmtfiles::utf8("日付,摘要,出金,入金\n12/28,書店,990,\n2023/01/10,スーパー,500,\n"),
       std::nullopt,
       {{2, QDate(2022, 12, 28), "書店", 990, Direction::Out}, {3, QDate(2023, 1, 10), "スーパー", 500, Direction::Out}},
       {}},
      {"bank: an empty description is taken from another text column, else （摘要なし）",
       stmtfiles::cp932("日付,摘要,出金,入金,残高,メモ\r\n"
                        "2024/05/03,,330,,9670,振込手数料\r\n"
                        "2024/05/04,,\"10,000\",,-330,\r\n"
                        "2024/05/05,ATM,1000,,-1330,\r\n"),
       std::nullopt,
       {{2, QDate(2024, 5, 3), "振込手数料", 330, Direction::Out},
        {3, QDate(2024, 5, 4), "（摘要なし）", 10000, Direction::Out},
        {4, QDate(2024, 5, 5), "ATM", 1000, Direction::Out}},
       {}},
      {"card: a shop name with an unquoted comma, and a record with a trailing comma",
       stmtfiles::utf8("利用日,利用店名,利用者,支払区分,利用金額,手数料,支払総額\n"
                       "2024/05/03,GITHUB, INC.,本人,1回,1480,0,1480\n"
                       "2024/05/04,A, B, C,本人,1回,500,0,500\n"
                       "2024/05/05,ストア,本人,1回,700,0,700,\n"),
       std::nullopt,
       {{2, QDate(2024, 5, 3), "GITHUB, INC.", 1480, Direction::Out},
        {3, QDate(2024, 5, 4), "A, B, C", 500, Direction::Out},
        {4, QDate(2024, 5, 5), "ストア", 700, Direction::Out}},
       {}},
      {"card: card-holder lines, 0 yen lines and totals are left out",
       stmtfiles::cp932("利用日,利用店名,利用金額\r\n"
                        "山田　太郎　様,4980-****-****-1234,テストカード\r\n"
                        "2024/05/03,スーパー,1280\r\n"
                        "2024/05/04,年会費,0\r\n"
                        ",小計,1280\r\n"
                        "山田　花子　様,4980-****-****-5678,家族カード\r\n"
                        "2024/05/06,書店,990\r\n"
                        ",合計,2270\r\n"),
       std::nullopt,
       {{3, QDate(2024, 5, 3), "スーパー", 1280, Direction::Out}, {7, QDate(2024, 5, 6), "書店", 990, Direction::Out}},
       {2, 4, 5, 6, 8}},
  };
  for (const auto& c : cases) {
    ReadOptions options;
    options.year = c.year;
    // In the unquoted-comma case the header has seven columns and the rows have eight or nine
    // fields. The extra fields are joined back into the shop name with their commas. The row
    // ending in a comma also has eight fields, but its last is empty, so ストア is taken as it
    // stands.
    const Statement st = readStatement(c.bytes, options);
    ASSERT_TRUE(st.ok) << c.what << ": " << st.error.toStdString();
    expectLines(st, c.lines, c.what);
    std::vector<int> leftOut;
    for (const Line& l : st.leftOut) {
      leftOut.push_back(l.number);
      // Each left-out line states why in its problem, although it is not among the refused lines.
      EXPECT_FALSE(l.problem.isEmpty()) << c.what << " line " << l.number;
    }
    EXPECT_EQ(leftOut, c.leftOut) << c.what;
  }
  ledger::setToday(std::nullopt);
}

TEST(StatementRows, WhatIsLeftOutSaysWhyAndWhatCannotBeReadIsStillRefused) {
  ledger::setToday(QDate(2024, 5, 15));
  const Statement st = readStatement(stmtfiles::utf8("日付,摘要,出金,入金\n"
                                                     "2024/05/03,ゼロ,0,\n"
                                                     ",小計,300,\n"
                                                     ",日付なし,400,\n"
                                                     "2/30,ない日,100,\n"
                                                     "2024/05/04,空,-,-\n"
                                                     "2024/05/05,x, y,100,\n"));
  ASSERT_TRUE(st.ok) << st.error.toStdString();
  ASSERT_EQ(st.leftOut.size(), 2);
  EXPECT_EQ(st.leftOut[0].number, 2);
  EXPECT_EQ(st.leftOut[0].problem, u("金額が 0 円の行です"));
  EXPECT_EQ(st.leftOut[1].number, 3);
  EXPECT_EQ(st.leftOut[1].problem, u("合計の行です"));
  const struct {
    int number;
    const char* problem;
  } refused[] = {
      {4, "日付がありません"},
      {5, "日付「2/30」が読めないか、ない日付です"},
      {6, "出金も入金も空です"},
  };
  // Four lines in file order: three refused, and the last one taken.
  ASSERT_EQ(st.lines.size(), 4);
  for (size_t i = 0; i < std::size(refused); ++i) {
    EXPECT_EQ(st.lines[qsizetype(i)].number, refused[i].number);
    EXPECT_EQ(st.lines[qsizetype(i)].problem, u(refused[i].problem));
  }
  // An extra field where the amounts still read in their places joins the description back.
  EXPECT_EQ(st.lines[3].problem, QString());
  EXPECT_EQ(st.lines[3].description, u("x, y"));
  EXPECT_EQ(st.lines[3].amount, 100);
  ledger::setToday(std::nullopt);
}

// ---- Dates ----

TEST(StatementFields, DateForms) {
  const struct {
    const char* text;
    QDate date;  // invalid = refused
  } cases[] = {
      {"2024/05/03", QDate(2024, 5, 3)},
      {"2024/5/3", QDate(2024, 5, 3)},
      {"2024-05-03", QDate(2024, 5, 3)},
      {"2024.05.03", QDate(2024, 5, 3)},
      {"20240503", QDate(2024, 5, 3)},
      {"2024年5月3日", QDate(2024, 5, 3)},
      {"２０２４／０５／０３", QDate(2024, 5, 3)},
      {" 2024/05/03 ", QDate(2024, 5, 3)},
      {"2024/05/03 12:34", QDate(2024, 5, 3)},
      {"2024/05/03 12:34:56", QDate(2024, 5, 3)},
      {"R6.5.3", QDate(2024, 5, 3)},
      {"R06/05/03", QDate(2024, 5, 3)},
      {"r6-5-3", QDate(2024, 5, 3)},
      {"令和6年5月3日", QDate(2024, 5, 3)},
      {"Ｒ６．５．３", QDate(2024, 5, 3)},
      {"H31.4.30", QDate(2019, 4, 30)},
      {"R1.5.1", QDate(2019, 5, 1)},
      {"令和元年5月1日", QDate(2019, 5, 1)},
      {"平成元年1月8日", QDate(1989, 1, 8)},
      {"H1.1.8", QDate(1989, 1, 8)},
      {"S64.1.7", QDate(1989, 1, 7)},
      {"昭和64年1月7日", QDate(1989, 1, 7)},
      {"2024/02/29", QDate(2024, 2, 29)},
      {"2024-12-31", QDate(2024, 12, 31)},
      // Refused.
      {"2024/05/03/", QDate()},
      {"2024/05/03/01", QDate()},
      {"2024//03", QDate()},
      {"2024/05/", QDate()},
      {"2024/123/1", QDate()},
      {"2024/1/123", QDate()},
      {"2024.05-03", QDate()},
      {"20240230", QDate()},
      {"2024/2/30", QDate()},
      {"2023/02/29", QDate()},
      {"2024/13/01", QDate()},
      {"2024/05-03", QDate()},
      {"24/05/03", QDate()},
      {"2024/05", QDate()},
      {"R1.4.30", QDate()},
      {"H31.5.1", QDate()},
      {"H1.1.7", QDate()},
      {"S64.1.8", QDate()},
      {"R0.5.1", QDate()},
      {"R6.2.30", QDate()},
      {"X6.5.3", QDate()},
      {"合計", QDate()},
      {"", QDate()},
      {"2024/05/03x", QDate()},
      {"٢٠٢٤/٠٥/٠٣", QDate()},
      {"2024/٠٥/03", QDate()},
  };
  // Accepted forms include slashes, dashes or dots, eight digits, 年月日, full-width digits,
  // surrounding spaces and a trailing time. Era dates are written by letter or by name, with 元年 as
  // year 1. Each era holds only its own days: H31.4.30 and R1.5.1 are the two sides of one change,
  // so R1.4.30 and H31.5.1 are refused, as are H1.1.7 and S64.1.8.
  for (const auto& c : cases) {
    const auto d = parseDate(u(c.text));
    // Refused forms include two-digit western years, mixed separators, extra or missing parts, and
    // days that do not exist such as 2023/02/29. Trailing text is refused too, as are digits of
    // other scripts, although full-width digits are accepted.
    if (c.date.isValid()) {
      ASSERT_TRUE(d.has_value()) << c.text;
      EXPECT_EQ(*d, c.date) << c.text;
    } else {
      // The failure message is built only when the expectation fails, so d is dereferenced only
      // when it holds a date.
      EXPECT_FALSE(d.has_value()) << c.text << " read as " << d->toString(Qt::ISODate).toStdString();
    }
  }
}

// ---- Amounts ----

// parseDate keeps the last text it read and its date: a different text is read afresh, also one
// that reads as no date, and another thread keeps a last text of its own.
TEST(StatementFields, ADateReadAgainIsTheDateOfTheTextGiven) {
  const struct {
    const char* text;
    QDate date;
  } cases[] = {
      {"2024/05/03", QDate(2024, 5, 3)}, {"2024/05/03", QDate(2024, 5, 3)}, {"2024/05/04", QDate(2024, 5, 4)},
      {"合計", QDate()},                 {"合計", QDate()},                 {"2024/05/03", QDate(2024, 5, 3)},
      {"", QDate()},                     {"20240503", QDate(2024, 5, 3)},   {"2024/5/3 ", QDate(2024, 5, 3)},
  };
  // Repeats and changes alternate: the same text twice, a new date, a text that is no date twice,
  // then a date again. The empty text, and texts that differ only in form or by a trailing space,
  // must each give their own result.
  for (const auto& c : cases) {
    const auto d = parseDate(u(c.text));
    EXPECT_EQ(d.value_or(QDate()), c.date) << c.text;
  }
  std::optional<QDate> inOther;
  // The other thread reads a text of its own and must get that text's date.
  std::thread other([&] { inOther = parseDate(QStringLiteral("2023/01/31")); });
  other.join();
  EXPECT_EQ(inOther.value_or(QDate()), QDate(2023, 1, 31));
  // "2024/5/3 " was the main thread's last text, and it must still give 2024-05-03 after the other
  // thread's read.
  EXPECT_EQ(parseDate(QStringLiteral("2024/5/3 ")).value_or(QDate()), QDate(2024, 5, 3));
  // The other thread's text, now read in this thread, must give its own date.
  EXPECT_EQ(parseDate(QStringLiteral("2023/01/31")).value_or(QDate()), QDate(2023, 1, 31));
}

TEST(StatementFields, AmountForms) {
  const struct {
    const char* text;
    std::optional<qint64> amount;
  } cases[] = {
      {"1234", 1234},
      {"1,234", 1234},
      {"1,234,567", 1234567},
      {"￥1,234", 1234},
      {"¥1,234", 1234},
      {"\\1,234", 1234},
      {"1,234円", 1234},
      {"￥1,234円", 1234},
      {"１，２３４", 1234},
      {"１２３４円", 1234},
      {"-1,234", -1234},
      {"−1,234", -1234},
      {"－1,234", -1234},
      {"△1,234", -1234},
      {"▲500", -500},
      {"-￥500", -500},
      {"￥-500", -500},
      {"+500", 500},
      {"-1234.00", -1234},
      {"250000.0", 250000},
      {"  1,234  ", 1234},
      {"0", 0},
      {"999999999999999", 999999999999999LL},
      {"000000000001234", 1234},
      {"0000000000000001234", 1234},
      // Refused.
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1,23", std::nullopt},
      {"12,3456", std::nullopt},
      {"12.5", std::nullopt},
      {"1,234.50", std::nullopt},
      // A dot before three zeros may group thousands ("1.000" = 1000 where a comma is the
      // decimal mark): neither reading is taken.
      {"1.000", std::nullopt},
      {"999.000", std::nullopt},
      {"1e3", std::nullopt},
      {"--1", std::nullopt},
      {"1 234", std::nullopt},
      {"-", std::nullopt},
      {"1000000000000000", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"1-", std::nullopt},
      {"٣", std::nullopt},
      {"1,٢٣٤", std::nullopt},
      {"1.", 1},
      {".5", std::nullopt},
  };
  // Accepted: ASCII, full-width and yen-marked numbers, a backslash before the digits and 円 after
  // them. A minus may be -, the minus sign, the full-width minus, △ or ▲, before or after the yen
  // sign. A fraction is taken only when it is all zeros, as in -1234.00, 250000.0 and 1. with no
  // digits; 12.5 and 1,234.50 are refused.
  for (const auto& c : cases) {
    // Commas must group by threes, so 1,23 and 12,3456 are refused. The limit is on the value, not
    // the length: 999999999999999 is the largest taken and one more is refused, while
    // 0000000000000001234, nineteen characters long, reads as 1234.
    const auto a = parseAmount(u(c.text));
    if (c.amount) {
      ASSERT_TRUE(a.has_value()) << c.text;
      EXPECT_EQ(*a, *c.amount) << c.text;
    } else {
      // *a is evaluated only when the expectation fails, that is only when a holds a value.
      EXPECT_FALSE(a.has_value()) << c.text << " read as " << *a;
    }
  }
}

// ---- Products ----

TEST(StatementProduct, DescriptionsBecomeProductsALedgerLineCanHold) {
  // Half-width kana become full-width, and a following voicing mark merges into its letter: ﾃﾞ
  // becomes デ. Where a letter has no voiced form, the mark stands alone as ゛, so ｱﾞ becomes ア゛.
  // ｷﾕｳﾖ becomes キユウヨ, with the large ﾕ kept large.
  const struct {
    const char* description;
    const char* product;
    bool changed;
  } cases[] = {
      {"ﾃﾞﾝｷﾀﾞｲ", "デンキダイ", false},
      {"ｷﾕｳﾖ", "キユウヨ", false},
      {"ｶﾞｽﾀﾞｲ 5月分", "ガスダイ 5月分", false},
      {"ﾊﾟﾝ･ｹｰｷ｢ｱ｣", "パン・ケーキ「ア」", false},
      {"ｱﾞﾝﾟ", "ア゛ン゜", false},
      {"ﾞ", "゛", false},
      {"ＡＢＣ１２３ ABC123", "ＡＢＣ１２３ ABC123", false},
      {"①ｱ㈱", "①ア㈱", false},
      {"A,B,,C", "A，B，，C", false},
      {"振込>銀行<戻", "振込＞銀行＜戻", false},
      {"前月繰越", "前月繰り越", false},
      {"1行目\r\n2行目\n3行目", "1行目 2行目 3行目", false},
      {"  前後の空白　", "前後の空白", false},
      {"タブ\tあり", "タブ あり", false},
      {"波〜ダッシュ−", "波～ダッシュ－", false},
      {"Café", "Caf？", true},
      {"絵😀文字", "絵？文字", true},
      {"", "", false},
  };
  // In this table only characters replaced by ？ set changed: Café and the emoji. Kana widening,
  // the ASCII comma turned into ，, < and > turned full-width, and line breaks or tabs turned into
  // spaces all leave it false.
  for (const auto& c : cases) {
    // changed starts as the opposite of the expected value, so each case shows that productOf
    // writes it either way.
    bool changed = !c.changed;
    const QString product = productOf(u(c.description), &changed);
    EXPECT_EQ(product, u(c.product)) << c.description;
    EXPECT_EQ(changed, c.changed) << c.description;
    // Each product, changed or not, must pass the ledger's own check of product text.
    EXPECT_EQ(ledger::productTextProblem(product), QString()) << c.description;
  }
  EXPECT_EQ(productOf(u("ﾃﾞﾝｷ")), u("デンキ"));  // `changed` may be left out
}

// ---- OFX ----

namespace {

using stmtfiles::OfxAccount;

// What a test's code writes to the standard error stream while `run` runs.
template <typename F>
QByteArray stderrOf(F run) {
  // A temporary file receives whatever is written to descriptor 2, and it is removed when it goes
  // out of scope.
  QTemporaryFile capture;
  // When no capture file can be opened, a non-empty result makes the callers' checks for empty
  // output fail rather than pass.
  if (!capture.open()) return QByteArray("<no capture file>");
  // Flushing first keeps output that stdio still holds from earlier code out of the capture.
  fflush(stderr);
  // dup keeps a copy of the real stderr so that it can be put back; dup2 then points descriptor 2
  // at the capture file.
  const int saved = dup(2);
  dup2(capture.handle(), 2);
  run();
  // The second flush comes before the restore, so output run left in stdio's buffer lands in the
  // capture and not on the real stream.
  fflush(stderr);
  dup2(saved, 2);
  ::close(saved);
  // Writes through descriptor 2 moved the shared file position to the end, so it is rewound before
  // reading.
  capture.seek(0);
  return capture.readAll();
}

}  // namespace

TEST(StatementOfx, BankAndCardStatementsOfBothVersionsAreRead) {
  // The second transaction leaves the name empty and gives its text in the fourth field, which
  // becomes the description. The third name holds the entity &amp;, which is decoded to &.
  const std::vector<stmtfiles::OfxTransaction> bank = {
      {"20240503", "-5400", "ﾃﾞﾝｷﾀﾞｲ"},
      {"20240525000000[+9:JST]", "250000.00", "", "給与 5月分"},
      // Half past midnight in Japan is the day before in UTC: the statement's own day counts.
      {"20240526003000[+9:JST]", "-1000", "A&amp;B"},
  };
  // In an OFX card statement a positive amount is money in, so the 150 of 返品 is In rather than
  // Refund. The comma in the shop's name stays as written.
  const std::vector<stmtfiles::OfxTransaction> card = {
      {"20240503", "-1280", "スーパー,まるや"},
      {"20240504", "150", "", "返品"},
  };
  const std::vector<ExpectedLine> bankLines = {
      {1, QDate(2024, 5, 3), "ﾃﾞﾝｷﾀﾞｲ", 5400, Direction::Out},
      {2, QDate(2024, 5, 25), "給与 5月分", 250000, Direction::In},
      {3, QDate(2024, 5, 26), "A&B", 1000, Direction::Out},
  };
  const std::vector<ExpectedLine> cardLines = {
      {1, QDate(2024, 5, 3), "スーパー,まるや", 1280, Direction::Out},
      {2, QDate(2024, 5, 4), "返品", 150, Direction::In},
  };
  // Each case writes the same transactions in another way. Line numbers are the transactions'
  // places in the file, counted from 1.
  const struct {
    const char* what;
    QByteArray bytes;
    const char* encoding;
    const std::vector<ExpectedLine>& lines;
  } cases[] = {
      {"OFX 1 bank, UTF-8", stmtfiles::ofx1(OfxAccount::Bank, bank), "UTF-8", bankLines},
      {"OFX 1 bank, CP932 said to be Windows' 932", stmtfiles::ofx1(OfxAccount::Bank, bank, "USASCII", "932", true), "CP932",
       bankLines},
      {"OFX 1 bank, UTF-8 said to be 1252", stmtfiles::ofx1(OfxAccount::Bank, bank, "USASCII", "1252"), "UTF-8", bankLines},
      {"OFX 1 card", stmtfiles::ofx1(OfxAccount::Card, card), "UTF-8", cardLines},
      {"OFX 2 bank", stmtfiles::ofx2(OfxAccount::Bank, bank), "UTF-8", bankLines},
      {"OFX 2 card", stmtfiles::ofx2(OfxAccount::Card, card), "UTF-8", cardLines},
      {"OFX 2 card with a byte order mark", QByteArray("\xEF\xBB\xBF") + stmtfiles::ofx2(OfxAccount::Card, card), "UTF-8",
       cardLines},
  };
  // The OFX 1 file declared as 1252 is reported as UTF-8, while the one written in CP932 and
  // declared 932 is reported as CP932. A byte order mark before an OFX 2 file does not stop it
  // from being read.
  for (const auto& c : cases) {
    Statement st;
    const QByteArray noise = stderrOf([&] { st = readStatement(c.bytes); });
    ASSERT_TRUE(st.ok) << c.what << ": " << st.error.toStdString();
    EXPECT_EQ(st.format, Format::Ofx) << c.what;
    EXPECT_EQ(st.encoding, QString::fromLatin1(c.encoding)) << c.what;
    expectLines(st, c.lines, c.what);
    // Reading must write nothing to the standard error stream.
    EXPECT_EQ(noise, QByteArray()) << c.what;
  }
}

namespace {

// An OFX 1 statement of one or more bank accounts, each with its currency and transactions
// (TRNTYPE, DTPOSTED, TRNAMT, NAME), written out in full.
struct OfxStatement {
  const char* account;
  const char* currency;
  std::vector<std::array<const char*, 4>> transactions;
};

// Builds an OFX 1 (SGML) file: a header, a sign-on block, then one statement per account. Each
// statement has its own currency, a fixed bank and branch, a May period and a LEDGERBAL of 1000 as
// of 2024-05-31.
QByteArray ofxOf(const std::vector<OfxStatement>& statements) {
  QString text = QStringLiteral(
      "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:UTF-8\r\nCHARSET:CSUNICODE\r\n"
      "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0"
      "<SEVERITY>INFO</STATUS><DTSERVER>20240531120000<LANGUAGE>JPN</SONRS></SIGNONMSGSRSV1>\r\n<BANKMSGSRSV1>\r\n");
  // id counts across the whole file. Each statement's TRNUID is the current value and each FITID
  // is the next value, so FITIDs run 1, 2, 3 over all accounts without restarting. For {yen,
  // second} the TRNUIDs are 0 and 2.
  int id = 0;
  for (const OfxStatement& st : statements) {
    // QString::arg fills the lowest-numbered placeholder left: id takes %1, then currency and
    // account take %2 and %3.
    text += QStringLiteral("<STMTTRNRS><TRNUID>%1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n<STMTRS><CURDEF>%2\r\n"
                           "<BANKACCTFROM><BANKID>0001<BRANCHID>001<ACCTID>%3<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
                           "<BANKTRANLIST><DTSTART>20240501<DTEND>20240531\r\n")
                .arg(id)
                .arg(u(st.currency), u(st.account));
    // The first three strings fill %1 to %3, the incremented id fills %4, and the name fills %5.
    for (const auto& t : st.transactions)
      text += QStringLiteral("<STMTTRN><TRNTYPE>%1<DTPOSTED>%2<TRNAMT>%3<FITID>%4<NAME>%5</STMTTRN>\r\n")
                  .arg(u(t[0]), u(t[1]), u(t[2]))
                  .arg(++id)
                  .arg(u(t[3]));
    text += QStringLiteral("</BANKTRANLIST><LEDGERBAL><BALAMT>1000<DTASOF>20240531</LEDGERBAL></STMTRS></STMTTRNRS>\r\n");
  }
  text += QStringLiteral("</BANKMSGSRSV1>\r\n</OFX>\r\n");
  // The text is encoded as UTF-8 to match the ENCODING line written in the header.
  return text.toUtf8();
}

}  // namespace

// A statement in another currency is refused whole, naming it; a file of several accounts is
// read for the one asked for, listing them when none is; TRNTYPE DEBIT or CREDIT decides the
// direction where the sign of TRNAMT says the other, and the line says so.
TEST(StatementOfx, CurrenciesAccountsAndTheDirectionOfALine) {
  // Two yen accounts and one in dollars. Each transaction is TRNTYPE, DTPOSTED, TRNAMT and NAME.
  const OfxStatement yen{"1111", "JPY", {{{"DEBIT", "20240503", "-500", "コンビニ"}}, {{"CREDIT", "20240510", "3000", "振込"}}}};
  const OfxStatement dollars{"2222", "USD", {{{"DEBIT", "20240503", "-12.50", "Coffee"}}, {{"CREDIT", "20240510", "100", "Pay"}}}};
  const OfxStatement second{"3333", "JPY", {{{"DEBIT", "20240504", "-800", "書店"}}}};

  Statement foreign;
  // stderrOf keeps any output of the read out of the test's log; the captured bytes are not
  // checked here.
  stderrOf([&] { foreign = readStatement(ofxOf({dollars})); });
  EXPECT_FALSE(foreign.ok);
  // A foreign currency gives no lines at all, and the error names USD.
  EXPECT_TRUE(foreign.lines.isEmpty());
  EXPECT_EQ(foreign.error, u("この明細の通貨は USD です。円（JPY）の明細だけを取り込めます（何も取り込んでいません）"));

  const QByteArray two = ofxOf({yen, second});
  Statement unasked;
  stderrOf([&] { unasked = readStatement(two); });
  EXPECT_FALSE(unasked.ok);
  // With no account chosen, a file of two accounts is refused, and their ACCTIDs are listed in
  // file order for the user to choose from.
  EXPECT_EQ(unasked.ofxAccounts, QStringList({"1111", "3333"}));
  EXPECT_EQ(unasked.error, u("この OFX ファイルには口座が 2 つあります（1111、3333）。取り込む口座を選んでください"));
  for (const char* id : {"1111", "3333"}) {
    ReadOptions options;
    options.ofxAccount = u(id);
    Statement st;
    stderrOf([&] { st = readStatement(two, options); });
    ASSERT_TRUE(st.ok) << id << ": " << st.error.toStdString();
    // LEDGERBAL: the balance as of DTASOF.
    ASSERT_TRUE(st.closing.has_value()) << id;
    // Both accounts end with the same LEDGERBAL that ofxOf writes.
    EXPECT_EQ(*st.closing, (ClosingBalance{QDate(2024, 5, 31), 1000})) << id;
    if (std::string(id) == "1111")
      expectLines(st, {{1, QDate(2024, 5, 3), "コンビニ", 500, Direction::Out}, {2, QDate(2024, 5, 10), "振込", 3000, Direction::In}}, id);
    else
      expectLines(st, {{3, QDate(2024, 5, 4), "書店", 800, Direction::Out}}, id);
  }
  ReadOptions none;
  none.ofxAccount = u("9999");
  Statement missing;
  stderrOf([&] { missing = readStatement(two, none); });
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, u("この OFX ファイルに口座 9999 はありません（1111、3333）"));
  // One foreign account beside the yen one asked for does not matter; asked for, it is refused.
  const QByteArray mixed = ofxOf({yen, dollars});
  ReadOptions yenOnly;
  yenOnly.ofxAccount = u("1111");
  Statement st;
  stderrOf([&] { st = readStatement(mixed, yenOnly); });
  // The USD account beside the chosen yen account does not stop the yen account from being read.
  EXPECT_TRUE(st.ok) << st.error.toStdString();
  ReadOptions dollarsOnly;
  dollarsOnly.ofxAccount = u("2222");
  stderrOf([&] { st = readStatement(mixed, dollarsOnly); });
  EXPECT_FALSE(st.ok);
  EXPECT_TRUE(st.error.contains(u("USD"))) << st.error.toStdString();

  // TRNTYPE against the sign of TRNAMT.
  const OfxStatement disagreeing{"1111", "JPY",
                                 {{{"DEBIT", "20240503", "1200", "カード"}},
                                  {{"CREDIT", "20240504", "-300", "返金"}},
                                  {{"POS", "20240505", "-400", "売店"}},
                                  {{"OTHER", "20240506", "500", "利息"}},
                                  {{"FEE", "20240507", "-110", ""}}}};
  // DEBIT with +1200 and CREDIT with -300 disagree with their signs, and the type decides. POS and
  // OTHER leave the decision to the sign. FEE, with no NAME, is money out of 110 under （摘要なし）.
  Statement typed;
  stderrOf([&] { typed = readStatement(ofxOf({disagreeing})); });
  ASSERT_TRUE(typed.ok) << typed.error.toStdString();
  expectLines(typed,
              {{1, QDate(2024, 5, 3), "カード", 1200, Direction::Out},
               {2, QDate(2024, 5, 4), "返金", 300, Direction::In},
               {3, QDate(2024, 5, 5), "売店", 400, Direction::Out},
               {4, QDate(2024, 5, 6), "利息", 500, Direction::In},
               // Without NAME and MEMO the line still comes in.
               {5, QDate(2024, 5, 7), "（摘要なし）", 110, Direction::Out}},
              "TRNTYPE");
  // Only the two disagreeing lines get a note. Each note is numbered by the line's place in the
  // statement (1件目, 2件目) and gives the TRNTYPE and the amount as written.
  EXPECT_EQ(typed.notes, QStringList({u("1件目：TRNTYPE は DEBIT、金額は 1200 です。TRNTYPE に従い出金にしました"),
                                      u("2件目：TRNTYPE は CREDIT、金額は -300 です。TRNTYPE に従い入金にしました")}));
}

TEST(StatementOfx, LongNamesAndUnreadableFields) {
  // libofx keeps 96 bytes of a NAME: 40 kana are 120 bytes of UTF-8.
  const QString longName = QString(40, QChar(0x30A2));
  const QByteArray longNameUtf8 = longName.toUtf8();
  // Transactions 1 to 7 hold the long name, a fraction, zero, no name, a four-digit date, an
  // impossible date and an empty amount. Zero is left out as number 3, and the other six stay in
  // lines, so lines[2] is transaction 4.
  const std::vector<stmtfiles::OfxTransaction> list = {
      {"20240503", "-1234.00", longNameUtf8.constData()},
      {"20240504", "-1234.50", "端数"},
      {"20240505", "0.00", "ゼロ"},
      {"20240506", "-300", ""},
      // libofx gives today's date for a date it cannot read.
      {"2024", "-100", "短い日付"},
      {"20240230", "-100", "ない日"},
      {"20240507", "", "金額なし"},
  };
  for (const QByteArray& bytes : {stmtfiles::ofx1(OfxAccount::Bank, list), stmtfiles::ofx2(OfxAccount::Bank, list)}) {
    const Statement st = readStatement(bytes);
    ASSERT_TRUE(st.ok) << st.error.toStdString();
    // The line of 0 yen is left out, listed, not refused.
    ASSERT_EQ(st.leftOut.size(), 1);
    EXPECT_EQ(st.leftOut[0].number, 3);
    EXPECT_EQ(st.leftOut[0].problem, u("金額が 0 円の行です"));
    ASSERT_EQ(st.lines.size(), 6);
    const struct {
      int index;
      const char* problemHas;
    } refused[] = {{1, "端数"}, {3, "2024"}, {4, "20240230"}, {5, "TRNAMT"}};
    for (const auto& c : refused) {
      const Line& l = st.lines[c.index];
      EXPECT_TRUE(l.problem.contains(u(c.problemHas))) << c.index << ": " << l.problem.toStdString();
      // Refused lines carry no date, and that includes the short date the library would turn into
      // today's.
      EXPECT_FALSE(l.date.isValid()) << c.index;
    }
    // The full 40-character name must come back, although its 120 bytes exceed the 96 that the
    // library keeps.
    EXPECT_EQ(st.lines[0].description, longName);
    EXPECT_EQ(st.lines[0].amount, 1234);
    EXPECT_TRUE(st.lines[0].problem.isEmpty());
    // The refused line's text holds the amount as written in the file, fraction included.
    EXPECT_TRUE(st.lines[1].text.contains(u("-1234.50"))) << st.lines[1].text.toStdString();
    EXPECT_TRUE(st.lines[2].problem.isEmpty());
    EXPECT_EQ(st.lines[2].description, u("（摘要なし）"));
    EXPECT_EQ(st.lines[2].number, 4);
  }
}

TEST(StatementOfx, BrokenOrForeignFilesAreRefusedQuietly) {
  const QByteArray whole = stmtfiles::ofx1(OfxAccount::Bank, {{"20240503", "-5400", "A"}, {"20240504", "-100", "B"}});
  // The file is cut just before the second transaction's NAME, so it ends inside an open
  // transaction.
  const QByteArray cutShort = whole.left(whole.indexOf("<NAME>B"));
  const QByteArray xml = stmtfiles::ofx2(OfxAccount::Card, {{"20240503", "-5400", "A"}, {"20240504", "-100", "B"}});
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"the header alone", QByteArray("OFXHEADER:100\r\n")},
      {"header and garbage", QByteArray("OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><garbage")},
      {"cut in the second transaction", cutShort},
      {"XML cut in the second transaction", xml.left(xml.lastIndexOf("<NAME>"))},
      {"an element that is not OFX", QByteArray("<OFX>hello</OFX>")},
      {"binary after the header", QByteArray("OFXHEADER:100\r\n\r\n") + QByteArray(300, '\xFF') + QByteArray(20, '\0')},
      {"XML declaration only", QByteArray("<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n")},
  };
  for (const auto& c : cases) {
    Statement st;
    const QByteArray noise = stderrOf([&] { st = readStatement(c.bytes); });
    // Each case is taken as OFX and refused with an error, and nothing reaches the standard error
    // stream.
    EXPECT_EQ(st.format, Format::Ofx) << c.what;
    EXPECT_FALSE(st.ok) << c.what;
    EXPECT_FALSE(st.error.isEmpty()) << c.what;
    EXPECT_EQ(noise, QByteArray()) << c.what;
  }
}

TEST(StatementFile, FilesAreReadAndMissingOnesNamed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The file is written and closed in the inner scope, so its bytes are on disk before it is read.
  const QString csv = dir.filePath(QStringLiteral("meisai.csv"));
  {
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stmtfiles::cp932("日付,摘要,出金,入金\r\n2024/05/03,A,100,\r\n"));
  }
  const Statement st = readStatementFile(csv);
  ASSERT_TRUE(st.ok) << st.error.toStdString();
  EXPECT_EQ(st.lines.size(), 1);

  // The error for a missing file names that file.
  const Statement missing = readStatementFile(dir.filePath(QStringLiteral("nai.csv")));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.contains(QStringLiteral("nai.csv"))) << missing.error.toStdString();

  // A directory is not a statement file, so it is refused with an error.
  const Statement folder = readStatementFile(dir.path());
  EXPECT_FALSE(folder.ok);
  EXPECT_FALSE(folder.error.isEmpty());
}

// LEDGERBAL is the statement's balance as of DTASOF, in both versions, with a time and zone
// after the day and a fraction of zero; a file without it, or with a balance that is no whole
// number of yen, gives none.
TEST(StatementOfx, TheLedgerBalanceIsTheClosingBalance) {
  const std::vector<stmtfiles::OfxTransaction> lines = {{"20240503", "-500", "コンビニ"}};
  const QByteArray sgml = stmtfiles::ofx1(OfxAccount::Card, lines);
  const QByteArray xml = stmtfiles::ofx2(OfxAccount::Bank, lines);
  // with edits a copy, since bytes is taken by value. It swaps the BALAMT of 10000 and the DTASOF
  // of 20240531 that the helpers write, as the first two cases show, for the values given.
  const auto with = [](QByteArray bytes, const char* amount, const char* asOf) {
    return bytes.replace("<BALAMT>10000", QByteArray("<BALAMT>") + amount).replace("<DTASOF>20240531", QByteArray("<DTASOF>") + asOf);
  };
  const struct {
    const char* what;
    QByteArray bytes;
    std::optional<ClosingBalance> closing;
  } cases[] = {
      {"OFX 1", sgml, ClosingBalance{QDate(2024, 5, 31), 10000}},
      {"OFX 2", xml, ClosingBalance{QDate(2024, 5, 31), 10000}},
      {"owed on a card, a time and zone", with(sgml, "-5000.00", "20240530235959[+9:JST]"), ClosingBalance{QDate(2024, 5, 30), -5000}},
      {"cents", with(xml, "10.50", "20240531"), std::nullopt},
      // OFX writes no grouping: a dot before three zeros is the decimal mark.
      {"three places", with(xml, "500.000", "20240531"), ClosingBalance{QDate(2024, 5, 31), 500}},
      {"a decimal comma", with(sgml, "-1200,00", "20240531"), ClosingBalance{QDate(2024, 5, 31), -1200}},
      {"no day", with(sgml, "100", "2024"), std::nullopt},
      {"none", QByteArray(sgml).replace("<LEDGERBAL><BALAMT>10000<DTASOF>20240531</LEDGERBAL>\r\n", ""), std::nullopt},
  };
  // Traced: the card's -5000.00 at 23:59:59 JST on the 30th keeps its own day and its sign. 10.50
  // is not whole yen, so there is no balance. 500.000 reads as 500 here, where a CSV amount of
  // that form is refused. The decimal comma in -1200,00 reads as -1200, and a DTASOF of only 2024
  // has no day.
  for (const auto& c : cases) {
    Statement st;
    stderrOf([&] { st = readStatement(c.bytes); });
    // Every case is still read as a statement; only its closing balance differs.
    ASSERT_TRUE(st.ok) << c.what << ": " << st.error.toStdString();
    EXPECT_EQ(st.closing, c.closing) << c.what;
  }
}
