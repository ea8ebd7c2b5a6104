// The receipt panel's window-free work: taxed amounts, receipt lines, the total, the adjuster,
// registering a receipt into a month file and saving the tax rate.
#include "common/testsupport.h"
#include "ledger/newentry.h"
#include "entry/receipt_logic.h"
#include "ledger/numbers.h"
#include "entry/startup_logic.h"
#include "ledger/textchecks.h"

using entry::GatheredLine;
using entry::ReceiptRegistration;

namespace {

// Each case gives the typed amount text, whether the tax box is ticked and the typed rate text,
// together with the gathered "category,product,amount" line, whose amount has a leading blank when
// positive and a minus when negative.
struct TaxCase {
  const char* amount;
  bool addTax;
  const char* rate;
  const char* expectedLine;  // gathered with category 3 and product パン
};

// Without this overload gtest would print the struct as raw bytes in a failure message.
void PrintTo(const TaxCase& c, std::ostream* os) {
  *os << "amount \"" << c.amount << "\" tax " << (c.addTax ? "on" : "off") << " rate \"" << c.rate << '"';
}

class TaxedAmountTest : public ::testing::TestWithParam<TaxCase> {};

// These cases expect an empty refusal; what varies is how the amount is taxed and rounded down.
TEST_P(TaxedAmountTest, GathersTheLineWithTheTaxedAmount) {
  const TaxCase& c = GetParam();
  const GatheredLine g = entry::gatherReceiptLine(QStringLiteral("3"), QStringLiteral("パン"),
                                                  QString::fromUtf8(c.amount), c.addTax, QString::fromUtf8(c.rate));
  EXPECT_EQ(g.refusal, QString());
  EXPECT_EQ(g.line, QString::fromUtf8(c.expectedLine));
}

// Every result is rounded down (floor): 198 at 5.0 is 198 × 105 / 100 = 207.9, written " 207", and
// -198 gives -207.9, written "-208".
INSTANTIATE_TEST_SUITE_P(
    Receipt, TaxedAmountTest,
    ::testing::Values(TaxCase{" 100", true, "5.0", "3,パン, 105"},     //
                      TaxCase{" 198", true, "5.0", "3,パン, 207"},     // 207.9 rounds down
                      TaxCase{"-198", true, "5.0", "3,パン,-208"},     // -207.9 rounds down to -208
                      TaxCase{" 198", false, "5.0", "3,パン, 198"},    // box cleared: no tax
                      TaxCase{"100.7", false, "5.0", "3,パン, 100"},   // a fraction is dropped
                      TaxCase{"-100.7", false, "5.0", "3,パン,-101"},  // towards minus infinity
                      TaxCase{" 100", true, "8", "3,パン, 108"},       //
                      TaxCase{" 198", true, "10", "3,パン, 217"},      // 217.8
                      TaxCase{" 200", true, "0.5", "3,パン, 201"},     // (100.5 × 200) / 100, not 1.005 × 200
                      TaxCase{" 1000", true, "0.1", "3,パン, 1001"},   // likewise
                      TaxCase{" 100", true, "", "3,パン, 100"},        // an empty rate box is rate 0
                      TaxCase{" 100", true, "abc", "3,パン, 100"},     // no number: rate 0
                      TaxCase{" 0", true, "5.0", "3,パン, 0"},         //
                      TaxCase{"abc", true, "5.0", "3,パン, 0"}));      // no number: amount 0

// The result is the floor of (100 + rate) × amount / 100: 200 at 0.5 is 100.5 × 200 / 100 = 201
// exactly, while a factor such as 1.005 has no exact binary double, and multiplying by it first
// could land just under 201 and floor to 200.
TEST(TaxedAmount, UsesTheOrderOfOperationsOfTheRule) {
  EXPECT_EQ(entry::taxedAmount(200, 0.5), 201.0);
  EXPECT_EQ(entry::taxedAmount(198, 5.0), 207.0);
  EXPECT_EQ(entry::taxedAmount(-198, 5.0), -208.0);
  EXPECT_EQ(entry::taxedAmount(100.7, 0.0), 100.0);
}

// Each tuple leaves one of category, product or amount empty, and each gives neither a line nor a
// refusal.
TEST(GatherReceiptLine, AnEmptyFieldAddsNothingWithoutAMessage) {
  const QString c = QStringLiteral("3"), p = QStringLiteral("パン"), a = QStringLiteral(" 198");
  for (const auto& [category, product, amount] :
       {std::tuple{QString(), p, a}, std::tuple{c, QString(), a}, std::tuple{c, p, QString()}}) {
    const GatheredLine g = entry::gatherReceiptLine(category, product, amount, true, QStringLiteral("5.0"));
    EXPECT_EQ(g.line, QString());
    EXPECT_EQ(g.refusal, QString());
  }
}

TEST(GatherReceiptLine, RefusesTransferCategories) {
  const QString expected =
      QStringLiteral("口座間移動（項目15・16）はレシートに入れられません。新規入力で相手口座を選んで入力してください");
  // " 16" and "15.0" are refused like "15" and "16", so the category text is judged as a number,
  // not as exact text.
  for (const char* category : {"15", "16", " 16", "15.0"}) {
    const GatheredLine g =
        entry::gatherReceiptLine(QString::fromUtf8(category), QStringLiteral("振替"), QStringLiteral(" 3000"), true,
                                 QStringLiteral("5.0"));
    EXPECT_EQ(g.line, QString()) << category;
    EXPECT_EQ(g.refusal, expected) << category;
  }
  // Other categories, including 14 and 1 (income), are receipt lines.
  EXPECT_EQ(entry::gatherReceiptLine("14", "雑費", " 100", false, "5.0").line, QStringLiteral("14,雑費, 100"));
  // Category 1 is allowed with a positive amount, as a plain receipt line.
  EXPECT_EQ(entry::gatherReceiptLine("1", "返金", " 100", false, "5.0").line, QStringLiteral("1,返金, 100"));
}

// The refusal must be exactly the text ledger::productTextProblem gives for the product, so this
// check and that function agree for commas, newlines, 繰越, the transfer marks and characters
// outside Shift-JIS.
TEST(GatherReceiptLine, RefusesProductsTheLedgerCannotHold) {
  for (const QString& product :
       {QStringLiteral("パン,ケーキ"), QStringLiteral("パン\nケーキ"), QStringLiteral("前月繰越分"),
        QStringLiteral("パン>銀行"), QStringLiteral("パン<現金"), QStringLiteral("パン🍞")}) {
    const GatheredLine g =
        entry::gatherReceiptLine(QStringLiteral("3"), product, QStringLiteral(" 198"), true, QStringLiteral("5.0"));
    EXPECT_EQ(g.line, QString()) << product.toStdString();
    EXPECT_FALSE(g.refusal.isEmpty()) << product.toStdString();
    EXPECT_EQ(g.refusal, ledger::productTextProblem(product)) << product.toStdString();
  }
}

// A comma in the category text would split the line into one field more, so it is refused with its
// own message.
TEST(GatherReceiptLine, RefusesACategoryTextThatWouldBreakTheLine) {
  const GatheredLine g =
      entry::gatherReceiptLine(QStringLiteral("3,4"), QStringLiteral("パン"), QStringLiteral(" 198"), true, "5.0");
  EXPECT_EQ(g.line, QString());
  EXPECT_EQ(g.refusal, QStringLiteral("項目番号に「,」（カンマ）は使えません"));
}

// An amount that overflows, or that the tax takes to 10^15 where the number form stops writing
// every yen, is refused.
TEST(GatherReceiptLine, RefusesAnAmountTooLargeToBeWrittenExactly) {
  // All three hit the 1e15 message: 1e400 is beyond the double range, 1e308 goes past it once the
  // tax factor multiplies it, and 999999999999999 becomes about 1.05e15 at 5.0.
  const QString tooLarge = ledger::amountValueProblem(1e15);
  for (const char* amount : {"1e308", "1e400", " 999999999999999"}) {
    const GatheredLine g = entry::gatherReceiptLine(QStringLiteral("3"), QStringLiteral("パン"),
                                                    QString::fromUtf8(amount), true, "5.0");
    EXPECT_EQ(g.line, QString()) << amount;
    EXPECT_EQ(g.refusal, tooLarge) << amount;
  }
  // Without tax the same fifteen-digit amount stays below 1e15 and is written exactly.
  EXPECT_EQ(entry::gatherReceiptLine("3", "パン", " 999999999999999", false, "5.0").line,
            QStringLiteral("3,パン, 999999999999999"));
}

// The amount field keeps an expression it refused on losing the focus; its leading number
// must not become the receipt amount.
TEST(GatherReceiptLine, RefusesAnAmountExpressionOfMoreThanTwentyTerms) {
  // The expression has 21 terms, one more than twenty, so the whole amount is refused rather than
  // its leading 1 being taken.
  const GatheredLine g = entry::gatherReceiptLine(QStringLiteral("3"), QStringLiteral("パン"),
                                                  QStringLiteral("1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1"),
                                                  true, QStringLiteral("5.0"));
  EXPECT_EQ(g.line, QString());
  EXPECT_EQ(g.refusal, ledger::tooManyTermsMessage());
}

// The third field of each line is summed, so 105 + 2000 - 300 = 1805 gives " 1805円", and a zero
// total keeps its leading blank: " 0円".
TEST(ReceiptTotal, SumsTheAmountFieldsInTheBlankOrMinusForm) {
  EXPECT_EQ(entry::receiptTotalText({}), QStringLiteral(" 0円"));
  EXPECT_EQ(entry::receiptTotalText({"3,パン, 105", "2,米, 2000", "1,返金,-300"}), QStringLiteral(" 1805円"));
  EXPECT_EQ(entry::receiptTotalText({"1,返金,-300"}), QStringLiteral("-300円"));
  EXPECT_EQ(entry::receiptTotalText({"3,パン, 105", "3,パン,-105"}), QStringLiteral(" 0円"));
}

// Both ends, 32767 and -32767, load; 32768, -32768 and 49800 load no value and give the range
// message.
TEST(Adjuster, LoadsTheAmountOfALineWithinItsRange) {
  struct {
    const char* line;
    std::optional<int> value;
  } cases[] = {{"3,パン, 105", 105},      {"3,パン,-208", -208},     {"3,パン, 32767", 32767},
               {"3,パン,-32767", -32767}, {"3,パン, 0", 0},          {"3,パン, 32768", std::nullopt},
               {"3,パン,-32768", std::nullopt}, {"2,テレビ, 49800", std::nullopt}};
  for (const auto& c : cases) {
    const entry::AdjusterLoad load = entry::adjusterValueFor(QString::fromUtf8(c.line));
    EXPECT_EQ(load.value, c.value) << c.line;
    if (c.value)
      EXPECT_EQ(load.refusal, QString()) << c.line;
    else
      EXPECT_EQ(load.refusal,
                QStringLiteral("この行の金額は-32767から32767までの範囲外なので、金額調整では変えられません"))
          << c.line;
  }
}

// Only the amount field is replaced, written with a blank or a minus; the category and product
// stay as they were, whether the category has one digit or two.
TEST(Adjuster, RewritesTheAmountOfTheLine) {
  EXPECT_EQ(entry::adjustedReceiptLine("3,パン, 105", 104), QStringLiteral("3,パン, 104"));
  EXPECT_EQ(entry::adjustedReceiptLine("3,パン, 5", -1), QStringLiteral("3,パン,-1"));
  EXPECT_EQ(entry::adjustedReceiptLine("3,パン,-1", 0), QStringLiteral("3,パン, 0"));
  EXPECT_EQ(entry::adjustedReceiptLine("12,おかし, 1", 32767), QStringLiteral("12,おかし, 32767"));
}

// Each "category,product,amount" becomes "MMDD" + product, then the category and the amount:
// "3,パン, 105" in May on day "20" gives "0520パン,3, 105".
TEST(ReceiptLedgerLines, DateEveryLineWithTheDayOfRegistering) {
  EXPECT_EQ(entry::receiptLedgerLines({"3,パン, 105", "2,米, 2000", "1,返金,-300"}, ym("24", "05"), "20"),
            (QStringList{"0520パン,3, 105", "0520米,2, 2000", "0520返金,1,-300"}));
  EXPECT_EQ(entry::receiptLedgerLines({}, ym("24", "05"), "20"), QStringList());
}

class RegisterReceiptTest : public DataDirTest {
 protected:
  // These three lines total 105 + 2000 + 318 = 2423.
  const QStringList threeLines{"3,パン, 105", "2,米, 2000", "12,洗剤, 318"};
};

TEST_F(RegisterReceiptTest, AppendsAllLinesToTheMonthAndRollsTheAccountForward) {
  writeLinesCrLf("G002405.d20", {"0501繰越,1,10000", "0503牛乳,3, 198"});
  // The month's balance is 10000 - 198 = 9802; after the 2423 of the receipt it is 7379, which is
  // written back as " 7379 ".
  writeLinesCrLf("Z00", {" 9802 "});
  ledger::Problems problems;
  const ReceiptRegistration r = entry::registerReceipt(book, 0, ym("24", "05"), "20", threeLines, problems);
  EXPECT_EQ(r.outcome, ReceiptRegistration::Outcome::Registered);
  EXPECT_EQ(r.message, QString());
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,10000", "0503牛乳,3, 198", "0520パン,3, 105",
                                          "0520米,2, 2000", "0520洗剤,12, 318"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 7379 "}));
  // No file appears beyond the month file and the balance file.
  EXPECT_EQ(fileNames(), (QStringList{"G002405.d20", "Z00"}));
}

// Nothing is deduplicated: the same line is appended twice, and Z01 becomes 1000 - 105 - 105 =
// 790.
TEST_F(RegisterReceiptTest, RegisteringTwiceRegistersTwice) {
  writeLinesCrLf("G012405.D20", {"0501繰越,1,1000"});
  ledger::Problems problems;
  const QStringList lines{"3,パン, 105"};
  entry::registerReceipt(book, 1, ym("24", "05"), "07", lines, problems);
  entry::registerReceipt(book, 1, ym("24", "05"), "07", lines, problems);
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,1000", "0507パン,3, 105", "0507パン,3, 105"}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 790 "}));
}

// The new May file starts with a 繰越 line of April's 1000 - 200 = 800, written " 800", and the
// balance becomes 800 - 2423 = -1623.
TEST_F(RegisterReceiptTest, AMonthFileItCreatesStartsFromTheBalanceBroughtForward) {
  writeLinesCrLf("G002404.d20", {"0401繰越,1,1000", "0410本,3, 200"});
  ledger::Problems problems;
  const ReceiptRegistration r = entry::registerReceipt(book, 0, ym("24", "05"), "02", threeLines, problems);
  EXPECT_EQ(r.outcome, ReceiptRegistration::Outcome::Registered);
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G002405.D20"),
            crlf({"0501繰越,1, 800", "0502パン,3, 105", "0502米,2, 2000", "0502洗剤,12, 318"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({"-1623 "}));
}

// March's balance of 5000 - 2105 = 2895 becomes April's 繰越 line, April's 2895 - 1000 = 1895
// becomes May's, and Z00 takes 1895 as well.
TEST_F(RegisterReceiptTest, AnEarlierMonthRollsTheFollowingMonthsForward) {
  writeLinesCrLf("G002403.d20", {"0301繰越,1,5000"});
  writeLinesCrLf("G002404.d20", {"0401繰越,1,5000", "0405本,3, 1000"});
  writeLinesCrLf("G002405.d20", {"0501繰越,1,4000"});
  ledger::Problems problems;
  entry::registerReceipt(book, 0, ym("24", "03"), "31", {"3,パン, 105", "2,米, 2000"}, problems);
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G002403.d20"), crlf({"0301繰越,1,5000", "0331パン,3, 105", "0331米,2, 2000"}));
  EXPECT_EQ(bytesOf("G002404.d20"), crlf({"0401繰越,1, 2895", "0405本,3, 1000"}));
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1, 1895"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 1895 "}));
}

// No line is appended, but Z00 is still written with the month's 1000 - 198 = 802.
TEST_F(RegisterReceiptTest, AnEmptyReceiptWritesNoLineButStillRollsForward) {
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "0503牛乳,3, 198"});
  ledger::Problems problems;
  const ReceiptRegistration r = entry::registerReceipt(book, 0, ym("24", "05"), "15", {}, problems);
  EXPECT_EQ(r.outcome, ReceiptRegistration::Outcome::Registered);
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,1000", "0503牛乳,3, 198"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 802 "}));
}

TEST_F(RegisterReceiptTest, RefusalsWriteNothing) {
  struct {
    int account;
    const char* yy;
    const char* mm;
    const char* dd;
    const char* message;
  } cases[] = {
      {0, "24", "06", "01", "先の年月の処理はできません"},
      {0, "89", "01", "01", "先の年月の処理はできません"},  // YY 89 is 2089
      {-1, "24", "05", "15", "口座が選択されていません"},
      {0, "24", "05", "", "日が入力されていません"},
      {0, "24", "05", "5", "日は2桁の数字（01から31）で入力してください"},
      {0, "24", "05", "1a", "日は2桁の数字（01から31）で入力してください"},
      {0, "24", "05", "00", "日は2桁の数字（01から31）で入力してください"},
      {0, "24", "05", "32", "日は2桁の数字（01から31）で入力してください"},
      // Typed months that are no month would make a file outside every balance.
      {0, "24", "00", "15", "年は2桁の数字、月は01から12で入力してください"},
      {0, "23", "13", "15", "年は2桁の数字、月は01から12で入力してください"},
      {0, "", "05", "15", "年は2桁の数字、月は01から12で入力してください"},
  };
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000"});
  writeLinesCrLf("Z00", {" 1000 "});
  // Each case starts with its own empty `problems`, and after each one the file list and both
  // files' bytes must be as they were.
  for (const auto& c : cases) {
    ledger::Problems problems;
    // fromTexts takes the raw texts, so an empty year and months "00" or "13" reach
    // registerReceipt, which is what refuses them.
    const ReceiptRegistration r = entry::registerReceipt(book, c.account, ledger::YearMonth::fromTexts(c.yy, c.mm), c.dd, threeLines, problems);
    EXPECT_EQ(r.outcome, ReceiptRegistration::Outcome::Refused) << c.message;
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(fileNames(), (QStringList{"G002405.d20", "Z00"})) << c.message;
    EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,1000"})) << c.message;
    EXPECT_EQ(bytesOf("Z00"), crlf({" 1000 "})) << c.message;
  }
}

TEST_F(RegisterReceiptTest, ALineThatCannotBeWrittenKeepsTheWholeReceiptOut) {
  // The third line holds a character the file cannot hold: the first two must not be written
  // on their own either, and the account is not rolled forward.
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000"});
  writeLinesCrLf("Z00", {" 1000 "});
  ledger::Problems problems;
  // The third line's 🍞 makes the whole call WriteFailed, and the problem text names the month file
  // G002405.
  const ReceiptRegistration r = entry::registerReceipt(
      book, 0, ym("24", "05"), "20", {"3,パン, 105", "2,米, 2000", QStringLiteral("3,パン🍞, 100")}, problems);
  EXPECT_EQ(r.outcome, ReceiptRegistration::Outcome::WriteFailed);
  EXPECT_FALSE(problems.empty());
  EXPECT_TRUE(problems.text().contains(QStringLiteral("G002405"))) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,1000"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 1000 "}));
}

class TaxRateFileTest : public DataDirTest {};

// Each rate text, the empty one included, is saved as a single CR LF line and read back unchanged
// inside the optional.
TEST_F(TaxRateFileTest, SavesTheRateTextAsOneLineAndReadsItBack) {
  for (const char* rate : {"8", "5.0", ""}) {
    const QString text = QString::fromUtf8(rate);
    EXPECT_EQ(entry::saveTaxRate(book, text), QString());
    EXPECT_EQ(bytesOf("shohizei.txt"), crlf({text}));
    EXPECT_EQ(entry::readTaxRate(book), std::optional<QString>(text)) << rate;
  }
}

// The message names the character that cannot be stored, and "8" stays in the file.
TEST_F(TaxRateFileTest, RefusesARateTheFileCannotHoldAndKeepsTheFile) {
  writeLinesCrLf("shohizei.txt", {"8"});
  EXPECT_EQ(entry::saveTaxRate(book, QStringLiteral("8🍞")),
            QStringLiteral("消費税率の「🍞」は保存できない文字です（Shift-JISにない文字）。税率は保存されませんでした"));
  EXPECT_EQ(bytesOf("shohizei.txt"), crlf({"8"}));
}

}  // namespace
