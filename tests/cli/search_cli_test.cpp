// quilmo-cli search: the same matching and order as the window, its text and CSV output, and the
// exit codes (0 found, 1 none, 2 could not run).
#include "cli/app.h"
#include "common/testsupport.h"
#include "search/searchbook.h"

// Lets gtest print a QString in failure messages as quoted text.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Runs the CLI in-process on SearchBookTest's book, putting -d and the search command in front of
// the given arguments.
class SearchCliTest : public SearchBookTest {
 protected:
  int run(const QStringList& args) {
    cli::Output o;
    const int code = cli::run(QStringList{"-d", book.folder(), "search"} + args, o);
    // Standard output is kept twice: as text for comparisons and as raw bytes, so the bytes at the
    // start of the CSV can be compared exactly.
    out = QString::fromUtf8(o.out);
    outBytes = o.out;
    err = QString::fromUtf8(o.err);
    return code;
  }
  QString out, err;
  QByteArray outBytes;
};

// The half-width query matches the hiragana, half-width and full-width spellings; rows come in
// date order and the summary adds 300 + 120 + 180 + 250 = 850.
TEST_F(SearchCliTest, TextOutputIsAlignedColumnsAndASummary) {
  EXPECT_EQ(run({"ﾊﾟﾝ"}), 0);
  EXPECT_EQ(out,
            "2023/12/05  現金  食費  300  ぱん屋\n"
            "2023/12/25  銀行  食費  120  ﾊﾟﾝ\n"
            "2024/01/02  銀行  食費  180  パン\n"
            "2024/01/03  現金  食費  250  パン\n"
            "4 件　合計 850\n");
  EXPECT_EQ(err, "");
}

TEST_F(SearchCliTest, CsvHasTheHeaderAndOneRowPerLine) {
  EXPECT_EQ(run({"振替", "--format", "csv"}), 0);
  // CSV uses hyphenated dates and CR LF; a transfer appears once in each account, as 移動出 from cash
  // and 移動入 into the bank.
  EXPECT_EQ(outBytes, QByteArray("\xEF\xBB\xBF") + QString("date,account,category,product,amount\r\n"
                                                          "2023-12-31,現金,移動出,振替>銀行,2000\r\n"
                                                          "2023-12-31,銀行,移動入,振替<現金,2000\r\n")
                                                      .toUtf8());
}

// Each case's rows are the whole CSV after the header, so one row too many fails as well.
TEST_F(SearchCliTest, OptionsFilterAsTheWindowDoes) {
  const struct {
    QStringList args;
    QString rows;  // the CSV rows after the header
  } cases[] = {
      {{"--from", "2024-01", "--account", "銀行", "--category", "食費"}, "2024-01-02,銀行,食費,パン,180\r\n"},
      {{"--category", "16"}, "2023-12-31,銀行,移動入,振替<現金,2000\r\n"},
      {{"--account", "現金", "--min", "500", "--max", "1500", "--to", "2024-01"},
       "2023-12-20,現金,支出Ｄ,PANDA文具,1500\r\n2024-01-03,現金,食費,ケーキ,500\r\n"},
      {{"", "--from", "2024-01", "--to", "2024-01", "--max", "180"}, "2024-01-02,銀行,食費,パン,180\r\n"},
  };
  // The third case shows --min and --max are inclusive, since 500 and 1500 both appear; the second
  // shows --category taking a menu number.
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args + QStringList{"--format", "csv"}), 0) << c.args.join(' ').toStdString();
    EXPECT_EQ(outBytes, QByteArray("\xEF\xBB\xBF") + ("date,account,category,product,amount\r\n" + c.rows).toUtf8())
        << c.args.join(' ').toStdString();
  }
}

// Exit 0 when something matched, 1 when nothing did and 2 for a usage error, each with its exact
// standard-error text or none at all.
TEST_F(SearchCliTest, ExitCodesAsGrepGivesThem) {
  const struct {
    QStringList args;
    int code;
    QString err;
  } cases[] = {
      {{"panda"}, 0, ""},
      {{"繰越"}, 1, ""},  // carry-over lines never match
      {{"プリンター"}, 1, ""},
      {{"--from", "2024-13"}, 2, "--from「2024-13」は YYYY-MM の形の年月ではありません\n"},
      {{"--from", "2024-01", "--to", "2023-12"}, 2, "開始月 2024/01 が終了月 2023/12 より後です\n"},
      {{"--account", "郵便局"}, 2, "口座「郵便局」はありません\n"},
      {{"--category", "旅費"}, 2, "項目「旅費」はありません\n"},
      {{"--min", "千"}, 2, "--min「千」は金額ではありません\n"},
      {{"--format", "json"}, 2, "--format は text か csv で指定してください\n"},
      {{"パン", "ケーキ"}, 2, "余分な引数があります: ケーキ\nquilmo-cli --help で使い方を示します\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args), c.code) << c.args.join(' ').toStdString();
    EXPECT_EQ(err, c.err) << c.args.join(' ').toStdString();
  }
  // Nothing found: the summary alone; as CSV, the header alone.
  EXPECT_EQ(run({"プリンター"}), 1);
  // With no match, text output is only the zero summary.
  EXPECT_EQ(out, "0 件　合計 0\n");
  EXPECT_EQ(run({"プリンター", "--format", "csv"}), 1);
  EXPECT_EQ(outBytes, QByteArray("\xEF\xBB\xBF" "date,account,category,product,amount\r\n"));
}

// The extra-word refusal still holds for commands other than search.
TEST_F(SearchCliTest, OtherCommandsStillTakeNoExtraWord) {
  cli::Output o;
  EXPECT_EQ(cli::run({"-d", book.folder(), "check", "パン"}, o), 2);
  EXPECT_EQ(QString::fromUtf8(o.err), "余分な引数があります: パン\nquilmo-cli --help で使い方を示します\n");
}

TEST_F(SearchCliTest, AnUnreadableLineIsNamedOnStandardError) {
  // The second line has one field too many; it is left out, and the 90 on the 4th is still found.
  writeLinesCrLf("G002402.d20", {"0201繰越,1, 197650", "0203パン,ケーキ,2, 100", "0204パン,2, 90"});
  EXPECT_EQ(run({"パン", "--from", "2024-02"}), 0);
  EXPECT_EQ(out, "2024/02/04  現金  食費  90  パン\n1 件　合計 90\n");
  EXPECT_EQ(err, "G002402.d20 の 2 行目が読めません（項目数が合いません）。この行は検索に入れていません\n");
}
