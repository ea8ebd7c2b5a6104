// The search of the whole book without a window: the folding of texts, matching, carry-over and
// transfer lines, each filter alone and together, the order, unreadable lines, the CSV, and the
// grid row that shows a hit.
#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "ledger/numbers.h"
#include "search/search_logic.h"
#include "search/searchbook.h"

// Gives gtest a printer for QString, so a failed EXPECT_EQ on texts shows them quoted as UTF-8;
// the next line does the same for lists, joining the items with " | ".
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
static void PrintTo(const QStringList& l, std::ostream* os) { *os << "[" << l.join(" | ").toStdString() << "]"; }

namespace {

using ledger::YearMonth;

// A hit as one text: date, account, category, product, amount.
QStringList shown(const search::SearchResult& r) {
  // Each hit becomes one space-joined text in the order date, account, category, product, amount,
  // with the amount passed through ledger::plainForm. Every expected list below is written in this
  // form, so changing the order or the separator here changes them all.
  QStringList out;
  for (const search::Hit& h : r.hits)
    out.append(QStringList{h.shownDate(), h.accountName, h.categoryName, h.product(), ledger::plainForm(h.amount)}.join(' '));
  return out;
}

// These are the ten lines of searchBookFiles that are not carry-overs, in the order a search
// returns them. They run by date, then cash before the bank on one date, so the 12/31 transfer out
// comes before the transfer in. Lines of one account and day keep file order (パン 250 before ケーキ
// 500). The bank's files list 12/31 before 12/25 and 01/03 before 01/02, so this order is not
// plain file order.
const QStringList kEveryLine = {
    "2023/12/05 現金 食費 ぱん屋 300",
    "2023/12/20 現金 支出Ｄ PANDA文具 1500",
    "2023/12/25 銀行 食費 ﾊﾟﾝ 120",
    "2023/12/31 現金 移動出 振替>銀行 2000",
    "2023/12/31 銀行 移動入 振替<現金 2000",
    "2024/01/02 銀行 食費 パン 180",
    "2024/01/03 現金 食費 パン 250",
    "2024/01/03 現金 食費 ケーキ 500",
    "2024/01/03 銀行 支出Ｅ ｐａｎｄａ 800",
    "2024/01/25 現金 収入 給料 200000",
};

}  // namespace

// The cases pin these rules down: half-width katakana with its sound mark becomes one full-width
// character (ﾊﾟ to パ), hiragana moves to katakana, Latin letters go to lower case, and full-width
// letters and digits become ASCII. An empty text stays empty.
TEST(FoldForMatch, FoldsWidthCaseAndKana) {
  const struct {
    QString in, out;
  } cases[] = {
      {"ﾊﾟﾝ", "パン"},             // half-width katakana with its sound mark
      {"ぱん", "パン"},             // hiragana
      {"パン", "パン"},
      {"PANDA文具", "panda文具"},   // case
      {"ＰａＮｄＡ", "panda"},      // full-width letters
      {"１２３", "123"},            // full-width digits
      {"ゔぁゖ", "ヴァヶ"},          // the ends of the hiragana block
      {"ゝー・", "ゝー・"},          // not in U+3041..U+3096: kept
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(search::foldForMatch(c.in), c.out) << c.in.toStdString();
}

class SearchLogicTest : public SearchBookTest {
 protected:
  // Wraps searchBook for tests that expect a clean search: any refusal or notice fails the test
  // here. That is why the refusal test and the unreadable-file test call searchBook directly.
  search::SearchResult find(const search::Query& q) {
    const search::SearchResult r = search::searchBook(book, q);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.notices, QStringList());
    return r;
  }
};

// An empty Query sets no filter, so every line but the five carry-overs comes back. The total is
// the signed sum of the ten amounts, 207650, and summaryText writes the count and the total with a
// full-width space between them.
TEST_F(SearchLogicTest, EmptyTextFindsEveryLineButCarryOversInDateThenAccountOrder) {
  const search::SearchResult r = find({});
  EXPECT_EQ(shown(r), kEveryLine);
  EXPECT_EQ(r.total, 300 + 1500 + 120 + 2000 + 2000 + 180 + 250 + 500 + 800 + 200000);
  EXPECT_EQ(search::summaryText(r), "10 件　合計 207650");
}

// Both the query and each product are folded, and the query may sit anywhere in the product. Only
// the product is matched, so "現金" finds just the bank's transfer line whose product names cash,
// not the lines of the cash account. "ぱんや" folds to パンヤ while the product folds to パン屋, so it
// misses.
TEST_F(SearchLogicTest, TextMatchesAnywhereWithoutWidthCaseOrKana) {
  const QStringList pan = {"2023/12/05 現金 食費 ぱん屋 300", "2023/12/25 銀行 食費 ﾊﾟﾝ 120",
                           "2024/01/02 銀行 食費 パン 180", "2024/01/03 現金 食費 パン 250"};
  const QStringList panda = {"2023/12/20 現金 支出Ｄ PANDA文具 1500", "2024/01/03 銀行 支出Ｅ ｐａｎｄａ 800"};
  const struct {
    QString text;
    QStringList hits;
  } cases[] = {
      {"ぱん", pan},  {"パン", pan},   {"ﾊﾟﾝ", pan},     {"panda", panda}, {"ＰＡＮＤＡ", panda},
      {"文具", {"2023/12/20 現金 支出Ｄ PANDA文具 1500"}},  // the middle and end of a product
      {"ぱんや", {}},                                            // "屋" is no kana: no match
      {"繰越", {}},                                              // carry-over lines never match
      {"振替", {"2023/12/31 現金 移動出 振替>銀行 2000", "2023/12/31 銀行 移動入 振替<現金 2000"}},
      {">銀行", {"2023/12/31 現金 移動出 振替>銀行 2000"}},  // the mark and partner name as written
      {"現金", {"2023/12/31 銀行 移動入 振替<現金 2000"}},
  };
  for (const auto& c : cases) {
    search::Query q;
    q.text = c.text;
    EXPECT_EQ(shown(find(q)), c.hits) << c.text.toStdString();
  }
}

TEST_F(SearchLogicTest, EachFilterAloneAndTogether) {
  // Dereferences the optional from YearMonth::of, which holds a value for each month used here.
  auto month = [](int y, int m) { return *YearMonth::of(y, m); };
  struct Case {
    const char* what;
    search::Query query;
    QStringList hits;
  };
  // Fields a Query leaves unset are no filter; each query below sets only the fields its case is
  // about.
  search::Query fromJan;
  fromJan.from = month(2024, 1);
  search::Query toDec;
  toDec.to = month(2023, 12);
  search::Query oneMonth;
  oneMonth.from = month(2023, 12);
  oneMonth.to = month(2023, 12);
  search::Query bank;
  // Account "00" is cash and "01" the bank, the same two digits that follow the G in the file
  // names.
  bank.account = "01";
  search::Query food;
  // Categories are numbered by menu line from 1: 2 is 食費 and 16 is 移動入, as the hits below show.
  food.category = 2;
  search::Query atLeast;
  atLeast.minAmount = 800;
  search::Query atMost;
  atMost.maxAmount = 180;
  search::Query between;
  between.minAmount = 250;
  between.maxAmount = 500;
  // Traced: "ぱん" leaves the four パン lines, and from 2024/01 leaves 180 (bank) and 250 (cash).
  // Account "00" then leaves 250, which 食費 and the 200..300 range both keep.
  search::Query together;
  together.text = "ぱん";
  together.from = month(2024, 1);
  together.account = "00";
  together.category = 2;
  together.minAmount = 200;
  together.maxAmount = 300;
  search::Query transferIn;
  transferIn.category = 16;
  // from and to include their own months, so 2024/01 onward gives kEveryLine.mid(5), the five
  // January lines, and up to 2023/12 gives the first five. The amount bounds include their ends:
  // 800 for min, and 250 and 500 for min and max.
  const Case cases[] = {
      {"from", fromJan, kEveryLine.mid(5)},
      {"to", toDec, kEveryLine.mid(0, 5)},
      {"one month", oneMonth, kEveryLine.mid(0, 5)},
      {"account", bank,
       {"2023/12/25 銀行 食費 ﾊﾟﾝ 120", "2023/12/31 銀行 移動入 振替<現金 2000", "2024/01/02 銀行 食費 パン 180",
        "2024/01/03 銀行 支出Ｅ ｐａｎｄａ 800"}},
      {"category", food,
       {"2023/12/05 現金 食費 ぱん屋 300", "2023/12/25 銀行 食費 ﾊﾟﾝ 120", "2024/01/02 銀行 食費 パン 180",
        "2024/01/03 現金 食費 パン 250", "2024/01/03 現金 食費 ケーキ 500"}},
      {"min", atLeast,
       {"2023/12/20 現金 支出Ｄ PANDA文具 1500", "2023/12/31 現金 移動出 振替>銀行 2000",
        "2023/12/31 銀行 移動入 振替<現金 2000", "2024/01/03 銀行 支出Ｅ ｐａｎｄａ 800", "2024/01/25 現金 収入 給料 200000"}},
      {"max", atMost, {"2023/12/25 銀行 食費 ﾊﾟﾝ 120", "2024/01/02 銀行 食費 パン 180"}},
      {"min and max, both ends included", between,
       {"2023/12/05 現金 食費 ぱん屋 300", "2024/01/03 現金 食費 パン 250", "2024/01/03 現金 食費 ケーキ 500"}},
      {"all together", together, {"2024/01/03 現金 食費 パン 250"}},
      {"transfer in", transferIn, {"2023/12/31 銀行 移動入 振替<現金 2000"}},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(find(c.query)), c.hits) << c.what;
}

// The refusal keeps no hits, and its message names both months as YYYY/MM.
TEST_F(SearchLogicTest, FromAfterToIsRefused) {
  search::Query q;
  q.from = *YearMonth::of(2024, 1);
  q.to = *YearMonth::of(2023, 12);
  const search::SearchResult r = search::searchBook(book, q);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "開始月 2024/01 が終了月 2023/12 より後です");
  EXPECT_TRUE(r.hits.isEmpty());
}

TEST_F(SearchLogicTest, UnreadableLinesAndFilesAreSkippedAndNamedOnce) {
  // A line of four fields between two good ones, and a file that is not CP932.
  writeLinesCrLf("G002402.d20", {"0201繰越,1, 200000", "0203パン,ケーキ,2, 100", "0204パン,2, 90"});
  writeBytes("G012402.d20", QByteArray("0205\x81\x7f\x82,2, 1\r\n"));
  search::Query q;
  q.from = *YearMonth::of(2024, 2);
  const search::SearchResult r = search::searchBook(book, q);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(shown(r), QStringList{"2024/02/04 現金 食費 パン 90"});
  ASSERT_EQ(r.notices.size(), 2) << r.notices.join('\n').toStdString();
  EXPECT_EQ(r.notices[0], "G002402.d20 の 2 行目が読めません（項目数が合いません）。この行は検索に入れていません");
  EXPECT_TRUE(r.notices[1].startsWith("G012402.d20")) << r.notices[1].toStdString();
  EXPECT_TRUE(r.notices[1].endsWith("（このファイルは検索に入れていません）")) << r.notices[1].toStdString();
}

TEST_F(SearchLogicTest, CsvIsWrittenAsTheExportWritesCsv) {
  writeLinesCrLf("G002402.d20", {"0201繰越,1, 197650", "02075\"インチ,2, 980", "0208返金,2,-50"});
  search::Query q;
  q.from = *YearMonth::of(2024, 1);
  q.account = "00";
  // The added file brings a product holding a double quote and a negative amount. The CSV is UTF-8
  // with a BOM, an English header, CRLF line ends and dates with '-'. The quoted field is wrapped
  // in quotes with its quote doubled, -50 is written as it is, and the 197650 carry-over is left
  // out.
  const QByteArray csv = search::resultsCsv(find(q));
  const QString expected =
      "date,account,category,product,amount\r\n"
      "2024-01-03,現金,食費,パン,250\r\n"
      "2024-01-03,現金,食費,ケーキ,500\r\n"
      "2024-01-25,現金,収入,給料,200000\r\n"
      "2024-02-07,現金,食費,\"5\"\"インチ\",980\r\n"
      "2024-02-08,現金,食費,返金,-50\r\n";
  EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
}

TEST_F(SearchLogicTest, TextColumnsAreAligned) {
  search::Query q;
  q.text = "panda";
  // resultsText puts the product last, separates columns by two spaces and pads each amount to the
  // widest one, so 800 gets one leading space beside 1500.
  EXPECT_EQ(search::resultsText(find(q)),
            QStringList({"2023/12/20  現金  支出Ｄ  1500  PANDA文具", "2024/01/03  銀行  支出Ｅ   800  ｐａｎｄａ"}));
}

TEST_F(SearchLogicTest, GridRowIsTheLinesRowNewestFirstAndGoneWhenTheLineChanged) {
  search::Query q;
  q.text = "ﾊﾟﾝ";
  q.to = *YearMonth::of(2023, 12);
  q.account = "01";
  const search::SearchResult r = find(q);
  // G012312.d20: the carry-over, the transfer, then ﾊﾟﾝ (the 3rd of 3 lines): row 1.
  ASSERT_EQ(shown(r), QStringList{"2023/12/25 銀行 食費 ﾊﾟﾝ 120"});
  // gridRowOf finds the hit's line in its file and numbers rows from the file's last line upward,
  // so the newest line is row 1.
  EXPECT_EQ(search::gridRowOf(book, r.hits[0]), 1);
  search::Query cake;
  cake.text = "ケーキ";
  const search::SearchResult c = find(cake);
  ASSERT_EQ(c.hits.size(), 1);
  EXPECT_EQ(search::gridRowOf(book, c.hits[0]), 2);  // 3rd of 4 lines
  // A line added at the end moves it one row down; a changed amount makes it another line.
  writeLinesCrLf("G002401.d20", {"0101繰越,1,-2800", "0103パン,2, 250", "0103ケーキ,2, 500", "0125給料,1, 200000",
                                 "0126米,2, 900"});
  // gridRowOf reads the file again on each call: with a fifth line appended, ケーキ is the 3rd of 5
  // lines, so row 3.
  EXPECT_EQ(search::gridRowOf(book, c.hits[0]), 3);
  writeLinesCrLf("G002401.d20", {"0101繰越,1,-2800", "0103パン,2, 250", "0103ケーキ,2, 550", "0125給料,1, 200000"});
  // Rewritten with 550 in place of 500, no line of the file matches the hit any more, so there is
  // no row.
  EXPECT_EQ(search::gridRowOf(book, c.hits[0]), std::nullopt);
}

// monthFrom sets ok for empty or blank text with no month, and for YYYY-MM or YYYY/M with
// surrounding spaces. The index is year*12 + month - 1, so 2023/12 gives 2023*12+11. A two-digit
// year, month 13, a missing month or a year outside the book's span sets ok false and gives no
// month.
TEST(SearchInputs, MonthsAndAmountsAsTyped) {
  const struct {
    QString text;
    bool ok;
    std::optional<int> index;  // YearMonth::index()
  } months[] = {
      {"", true, std::nullopt},      {"  ", true, std::nullopt}, {"2024-01", true, 2024 * 12},
      {"2024/1", true, 2024 * 12},   {" 2023/12 ", true, 2023 * 12 + 11},
      {"2024-13", false, std::nullopt}, {"24-01", false, std::nullopt}, {"2024", false, std::nullopt},
      {"2100-01", false, std::nullopt},  // outside the book's years
  };
  for (const auto& c : months) {
    bool ok = false;
    const auto m = search::monthFrom(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text.toStdString();
    EXPECT_EQ(m ? std::optional<int>(m->index()) : std::nullopt, c.index) << c.text.toStdString();
  }
  // amountFrom reads a plain decimal number with an optional sign and surrounding spaces, and
  // empty text is ok with no value. A thousands comma, letters and the exponent form set ok false.
  const struct {
    QString text;
    bool ok;
    std::optional<double> value;
  } amounts[] = {
      {"", true, std::nullopt}, {"1000", true, 1000}, {" -50 ", true, -50}, {"12.5", true, 12.5},
      {"1,000", false, std::nullopt}, {"abc", false, std::nullopt}, {"1e3", false, std::nullopt},
  };
  for (const auto& c : amounts) {
    bool ok = false;
    EXPECT_EQ(search::amountFrom(c.text, &ok), c.value) << c.text.toStdString();
    EXPECT_EQ(ok, c.ok) << c.text.toStdString();
  }
}

// categoryFrom takes an exact menu name or a number from 1 to 16, the menu's line count here. 0,
// 17 and part of a name such as "食" give nothing.
TEST_F(SearchLogicTest, CategoryByNameOrNumber) {
  EXPECT_EQ(search::categoryFrom(book, "食費"), 2);
  EXPECT_EQ(search::categoryFrom(book, "2"), 2);
  EXPECT_EQ(search::categoryFrom(book, "16"), 16);
  EXPECT_EQ(search::categoryFrom(book, "17"), std::nullopt);
  EXPECT_EQ(search::categoryFrom(book, "0"), std::nullopt);
  EXPECT_EQ(search::categoryFrom(book, "食"), std::nullopt);
}
