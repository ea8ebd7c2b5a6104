// Recording new entries and transfers: the ledger lines as whole files, the roll-forward of the
// touched accounts, and the refusals with nothing written.
#include "common/testsupport.h"
#include "ledger/newentry.h"
#include "ledger/numbers.h"
#include "ledger/problems.h"

using ledger::EntryResult;
using ledger::NewEntry;
using ledger::recordEntry;
using Outcome = ledger::EntryResult::Outcome;

// Each test starts with cash (account 00) at 1000 and the bank (01) at 5000 in May 2024: each has
// a ledger file whose only line carries that balance forward, and a balance file holding the same
// number. The refusal of 24/06 as a future month shows that the fixture's current month is May
// 2024.
class NewEntryTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf("口座名.dat", {"銀行", "カード"});
    writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
    writeLinesCrLf("G012405.D20", {"0501繰越,1,5000"});
    writeLinesCrLf("Z00", {"1000"});
    writeLinesCrLf("Z01", {"5000"});
  }

  // An entry of 198 for パン in category 3 on 24/05/05 into cash.
  static NewEntry bread() {
    // Account 0 is cash, written to the files named with "00". The amount keeps the leading blank
    // that evaluateAmount gives a positive number.
    NewEntry e;
    e.month = ledger::YearMonth::fromTexts("24", "05");
    e.day = "05";
    e.product = "パン";
    e.category = "3";
    e.amount = " 198";
    e.account = 0;
    e.accountName = "現金";
    return e;
  }

  // The bytes of every file, to see that nothing changed.
  QMap<QString, QByteArray> snapshot() const {
    // The map is keyed by file name, so any created, removed or changed file makes two snapshots
    // differ.
    QMap<QString, QByteArray> all;
    for (const QString& n : fileNames()) all[n] = bytesOf(n);
    return all;
  }

  // Collects problems that recordEntry meets along the way without refusing the entry; the tests
  // that check it expect it to stay empty.
  ledger::Problems problems;
};

// A spending of 198 from a balance of 1000 leaves 802. Z00 is written as " 802 ": a blank where a
// minus would go, then a trailing blank. The bank's file is not touched.
TEST_F(NewEntryTest, ASpendingIsAppendedAndTheBalanceRolledForward) {
  const EntryResult r = recordEntry(book, bread(), problems);

  EXPECT_EQ(r.outcome, Outcome::Recorded);
  EXPECT_EQ(r.account, "00");
  EXPECT_TRUE(r.message.isEmpty());
  EXPECT_TRUE(r.rebuildGrid);
  EXPECT_TRUE(r.clearFields);
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0505パン,3, 198"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 802 "}));
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000"}));
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
}

// Category 15 takes the amount from the entry's account and gives it to the partner. Cash becomes
// 1000 - 3000 = -2000, written "-2000 ". The bank becomes 5000 + 3000 = 8000. Each line names the
// other account after ">" or "<", and the mirrored line uses the other category.
TEST_F(NewEntryTest, ATransferOutWritesThePairAndRollsBothAccounts) {
  NewEntry e = bread();
  e.product = "振替";
  e.category = "15";
  e.amount = " 3000";
  e.partner = 1;
  e.partnerName = "銀行";

  EXPECT_EQ(recordEntry(book, e, problems).outcome, Outcome::Recorded);

  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0505振替>銀行,15, 3000"}));
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000", "0505振替<現金,16, 3000"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({"-2000 "}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 8000 "}));
}

// Category 16 is the reverse of 15. Cash gains 2000 and reaches 3000, and the bank loses 2000 and
// falls to 3000. The product text "引出" is kept on both lines, with the marks swapped.
TEST_F(NewEntryTest, ATransferInFromAnAccountIntoCashWritesTheMirroredPair) {
  NewEntry e = bread();
  e.product = "引出";
  e.category = "16";
  e.amount = " 2000";
  e.partner = 1;
  e.partnerName = "銀行";

  EXPECT_EQ(recordEntry(book, e, problems).outcome, Outcome::Recorded);

  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0505引出<銀行,16, 2000"}));
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000", "0505引出>現金,15, 2000"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 3000 "}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 3000 "}));
}

// Only the bank file is checked. With a text of "015", no mirrored line is written to the partner,
// even though a partner is set.
TEST_F(NewEntryTest, OnlyTheExactTexts15And16MakeATransfer) {
  NewEntry e = bread();
  e.category = "015";  // reads as 15 for the balance, but is not the text "15"
  e.partner = 1;
  e.partnerName = "銀行";

  EXPECT_EQ(recordEntry(book, e, problems).outcome, Outcome::Recorded);

  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0505パン,015, 198"}));
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000"}));
}

// The empty field evaluates to " 0", and that amount is written into the line as it is.
TEST_F(NewEntryTest, AnAmountOfZeroFromAnEmptyFieldIsRecorded) {
  NewEntry e = bread();
  e.amount = *ledger::evaluateAmount("");
  EXPECT_EQ(recordEntry(book, e, problems).outcome, Outcome::Recorded);
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0505パン,3, 0"}));
}

// Multiplication binds before addition: 1000-200*2 gives 600. The decimal product 1.08*500 comes
// out as a whole 540.
TEST_F(NewEntryTest, AmountExpressionsBecomeTheBlankOrMinusForm) {
  const struct {
    QString typed;
    QString shown;
  } cases[] = {
      {"300*3+50", " 950"}, {"100*3+50", " 350"}, {"", " 0"},        {"-500", "-500"},
      {"1000-200*2", " 600"}, {"1.08*500", " 540"}, {"3**2", " 0"},
      // 20 terms still fit.
      {"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", " 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    const auto shown = ledger::evaluateAmount(c.typed);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, c.shown);
  }
}

// A leading minus counts as a term, so twenty ones with a minus in front make 21 terms. That is
// one past the limit.
TEST_F(NewEntryTest, AnAmountOfMoreThanTwentyTermsIsRefused) {
  QString problem;
  EXPECT_FALSE(ledger::evaluateAmount("1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", &problem).has_value());
  EXPECT_EQ(problem, ledger::tooManyTermsMessage());
  // A leading minus counts as a term.
  EXPECT_FALSE(ledger::evaluateAmount("-1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1").has_value());

  // An unevaluated long expression is not recorded either.
  const auto before = snapshot();
  NewEntry e = bread();
  e.amount = "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1";
  // The expression goes to recordEntry without being evaluated first. recordEntry evaluates it
  // itself, and refuses it with the same message before writing anything.
  const EntryResult r = recordEntry(book, e, problems);
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_EQ(r.message, ledger::tooManyTermsMessage());
  EXPECT_EQ(snapshot(), before);
}

TEST_F(NewEntryTest, AnAmountThatOverflowsOrLosesYenIsRefusedAndNothingWritten) {
  // Every case gives the same message as an infinite value does: 1e300 * 1e300 overflows to
  // infinity. 1e15 is one more than 999999999999999, the amount accepted below.
  for (const char* typed : {"1e308*10", "123456789*123456789", "1e15", "-1e308*1e308"}) {
    SCOPED_TRACE(typed);
    QString problem;
    EXPECT_FALSE(ledger::evaluateAmount(typed, &problem).has_value());
    EXPECT_EQ(problem, ledger::amountValueProblem(1e300 * 1e300));

    // The snapshot is taken inside the loop, so each refused amount alone is shown to leave every
    // file as it was.
    const auto before = snapshot();
    NewEntry e = bread();
    e.amount = typed;
    const EntryResult r = recordEntry(book, e, problems);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.message, problem);
    EXPECT_EQ(snapshot(), before);
  }
  // The largest amount the number form writes exactly is taken.
  EXPECT_EQ(ledger::evaluateAmount("999999999999999"), QStringLiteral(" 999999999999999"));
}

TEST_F(NewEntryTest, AMonthAfterThisMonthIsRefusedWithABeepAndFieldsKept) {
  const auto before = snapshot();
  // All three year/month pairs are refused as future months with the same outcome and flags. The
  // single snapshot taken before the loop shows that none of them wrote anything.
  for (const auto& [yy, mm] : {std::pair{"24", "06"}, {"25", "01"}, {"89", "01"}}) {
    NewEntry e = bread();
    e.month = ledger::YearMonth::fromTexts(yy, mm);
    const EntryResult r = recordEntry(book, e, problems);
    EXPECT_EQ(r.outcome, Outcome::FutureMonth) << yy << "/" << mm;
    EXPECT_EQ(r.message, "入力は、今月か前の月の分のみです");
    EXPECT_TRUE(r.beep);
    EXPECT_FALSE(r.clearFields);
    EXPECT_FALSE(r.rebuildGrid);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(NewEntryTest, Year99CountsAs1999AndRollsIntoTheNewCentury) {
  // Today is January 2000. December 99 is therefore the month before, not a future month.
  setToday(2000, 1, 10);
  writeLinesCrLf("G009912.D20", {"1201繰越,1,700"});
  NewEntry e = bread();
  e.month = ledger::YearMonth::fromTexts("99", "12");
  e.day = "24";

  // 700 - 198 = 502. The new January 2000 file is created with an upper-case-free ".d20" name and
  // a carry line of " 502", and Z00 takes the same balance.
  EXPECT_EQ(recordEntry(book, e, problems).outcome, Outcome::Recorded);

  EXPECT_EQ(bytesOf("G009912.D20"), crlf({"1201繰越,1,700", "1224パン,3, 198"}));
  EXPECT_EQ(bytesOf("G000001.d20"), crlf({"0101繰越,1, 502"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 502 "}));
}

TEST_F(NewEntryTest, AnEmptyFieldGivesTheIncompleteMessageAndWritesNothing) {
  const auto before = snapshot();
  const struct {
    const char* what;
    std::function<void(NewEntry&)> change;
  } cases[] = {
      {"day", [](NewEntry& e) { e.day.clear(); }},
      {"product", [](NewEntry& e) { e.product.clear(); }}, {"category", [](NewEntry& e) { e.category.clear(); }},
      {"amount", [](NewEntry& e) { e.amount.clear(); }},  {"account", [](NewEntry& e) { e.account = -1; }},
  };
  // Each case empties one field of an otherwise valid entry; an account of -1 means none is
  // chosen. The fields are cleared, but there is no beep and the grid is not rebuilt.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewEntry e = bread();
    c.change(e);
    const EntryResult r = recordEntry(book, e, problems);
    EXPECT_EQ(r.outcome, Outcome::Incomplete);
    EXPECT_EQ(r.message, "未入力項目あり");
    EXPECT_FALSE(r.beep);
    EXPECT_TRUE(r.clearFields);
    EXPECT_FALSE(r.rebuildGrid);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(NewEntryTest, ATransferWithoutAPartnerIsIncompleteButRebuildsTheGrid) {
  const auto before = snapshot();
  // No partner is set in bread(). Category 15 or 16 alone therefore gives NoPartner, which asks
  // for the grid to be rebuilt even though nothing is written.
  for (const char* category : {"15", "16"}) {
    NewEntry e = bread();
    e.category = category;
    const EntryResult r = recordEntry(book, e, problems);
    EXPECT_EQ(r.outcome, Outcome::NoPartner);
    EXPECT_EQ(r.message, "未入力項目あり");
    EXPECT_TRUE(r.rebuildGrid);
    EXPECT_TRUE(r.clearFields);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(NewEntryTest, TextsThatWouldBreakALedgerLineAreRefusedBeforeAnythingIsWritten) {
  const auto before = snapshot();
  const struct {
    const char* what;
    std::function<void(NewEntry&)> change;
    QString message;
  } cases[] = {
      {"comma", [](NewEntry& e) { e.product = "パン,ケーキ"; }, "品目に「,」（カンマ）は使えません"},
      {"line break", [](NewEntry& e) { e.product = "パン\r\n"; }, "品目に改行は使えません"},
      {"carry-over", [](NewEntry& e) { e.product = "繰越"; }, "品目に「繰越」は使えません（繰越行と見なされます）"},
      {"transfer mark >", [](NewEntry& e) { e.product = "a>b"; }, "品目に「>」「<」は使えません（口座間移動の印です）"},
      {"transfer mark <", [](NewEntry& e) { e.product = "a<b"; }, "品目に「>」「<」は使えません（口座間移動の印です）"},
      {"not CP932", [](NewEntry& e) { e.product = "パン🍞"; }, "品目の「🍞」は保存できない文字です（Shift-JISにない文字）"},
      {"category comma", [](NewEntry& e) { e.category = "3,4"; }, "項目番号に「,」（カンマ）は使えません"},
      {"amount comma", [](NewEntry& e) { e.amount = "1,000"; }, "金額に「,」（カンマ）は使えません"},
      {"account name comma",
       [](NewEntry& e) {
         // The account-name check is reached here through a transfer with a partner, where the
         // name goes into the partner's mirrored line.
         e.category = "15";
         e.accountName = "現金,予備";
         e.partner = 1;
         e.partnerName = "銀行";
       },
       "口座名に「,」（カンマ）は使えません"},
  };
  // Every refusal beeps and keeps the fields, so the user can correct the text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewEntry e = bread();
    c.change(e);
    const EntryResult r = recordEntry(book, e, problems);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.message, c.message);
    EXPECT_TRUE(r.beep);
    EXPECT_FALSE(r.clearFields);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(NewEntryTest, DateFieldsThatAreNotTwoDigitsAreRefused) {
  const auto before = snapshot();
  // The seven cases are: a one-digit day, a one-digit month, a year that is not a number, month
  // 00, day 00, day 32, and an empty month.
  for (const auto& [yy, mm, dd] : {std::tuple{"24", "05", "5"}, {"24", "5", "05"}, {"2a", "05", "05"},
                                        {"24", "00", "05"}, {"24", "05", "00"}, {"24", "05", "32"},
                                        {"24", "", "05"}}) {
    NewEntry e = bread();
    e.month = ledger::YearMonth::fromTexts(yy, mm);
    e.day = dd;
    const EntryResult r = recordEntry(book, e, problems);
    EXPECT_EQ(r.outcome, Outcome::Refused) << yy << "/" << mm << "/" << dd;
    EXPECT_EQ(r.message, "日付は2桁の数字で入力してください（月は01～12、日は01～31）");
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(NewEntryTest, NoCheckOfTheDayAgainstTheMonthLength) {
  NewEntry e = bread();
  e.month = ledger::YearMonth::fromTexts("24", "04");
  e.day = "31";
  writeLinesCrLf("G002404.D20", {"0401繰越,1,1000"});
  // April has 30 days, yet day 31 is written into the line as "0431".
  EXPECT_EQ(recordEntry(book, e, problems).outcome, Outcome::Recorded);
  EXPECT_EQ(bytesOf("G002404.D20"), crlf({"0401繰越,1,1000", "0431パン,3, 198"}));
}

// A month without a file starts from the balance of the months before it, and the months after
// it are carried from there.
TEST_F(NewEntryTest, AnEntryIntoAMonthWithoutAFileKeepsTheBalanceBroughtForward) {
  // Today is March, so February and March are both open for entry.
  setToday(2024, 3, 20);
  writeLinesCrLf("G002401.D20", {"0101繰越,1,1000", "0110米,3, 200"});
  writeLinesCrLf("G002403.D20", {"0301繰越,1,800", "0305牛乳,3, 100"});
  writeLinesCrLf("Z00", {" 700 "});
  NewEntry e = bread();
  e.month = ledger::YearMonth::fromTexts("24", "02");
  e.day = "10";
  e.amount = " 150";

  // January's 1000 - 200 gives 800. That 800 becomes the carry of the new February file, and
  // February's 150 leaves 650. March's carry changes from 800 to 650, and its 100 leaves 550,
  // which goes into Z00 in place of 700.
  EXPECT_EQ(recordEntry(book, e, problems).outcome, Outcome::Recorded);

  EXPECT_EQ(bytesOf("G002401.D20"), crlf({"0101繰越,1,1000", "0110米,3, 200"}));
  EXPECT_EQ(bytesOf("G002402.D20"), crlf({"0201繰越,1, 800", "0210パン,3, 150"}));
  // The roll-forward writes every line of March back from its fields.
  EXPECT_EQ(bytesOf("G002403.D20"), crlf({"0301繰越,1, 650", "0305牛乳,3, 100"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 550 "}));
  EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
}

// The program started in April and ran into May: an entry into May rolls forward to May.
TEST_F(NewEntryTest, AnEntryIntoTheMonthAfterTheStartMonthWorks) {
  writeLinesCrLf("G002404.D20", {"0401繰越,1,1000", "0420米,3, 300"});
  // May's file is removed, so the entry has to create it from April's closing balance: 1000 - 300
  // = 700.
  QFile::remove(path("G002405.D20"));
  writeLinesCrLf("Z00", {" 700 "});
  NewEntry e = bread();
  e.day = "01";

  // May's new file carries " 700", and the entry of 198 leaves 502.
  EXPECT_EQ(recordEntry(book, e, problems).outcome, Outcome::Recorded);

  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1, 700", "0501パン,3, 198"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 502 "}));
}

TEST_F(NewEntryTest, AnEntryThreeMonthsBackCarriesIntoTheFollowingMonths) {
  writeLinesCrLf("G002402.D20", {"0201繰越,1,1000"});
  writeLinesCrLf("G002404.D20", {"0401繰越,1,1000", "0402米,3, 100"});
  writeLinesCrLf("G002405.D20", {"0501繰越,1,900", "0503パン,3, 100"});
  NewEntry e = bread();
  e.month = ledger::YearMonth::fromTexts("24", "02");
  e.day = "14";
  e.amount = " 400";

  // February's 1000 - 400 leaves 600. March has no file, so one is made holding only the carry of
  // 600. April's carry drops from 1000 to 600 and its 100 leaves 500. May's carry drops from 900
  // to 500 and its 100 leaves 400, which goes into Z00.
  EXPECT_EQ(recordEntry(book, e, problems).outcome, Outcome::Recorded);

  EXPECT_EQ(bytesOf("G002402.D20"), crlf({"0201繰越,1,1000", "0214パン,3, 400"}));
  EXPECT_EQ(bytesOf("G002403.d20"), crlf({"0301繰越,1, 600"}));
  EXPECT_EQ(bytesOf("G002404.D20"), crlf({"0401繰越,1, 600", "0402米,3, 100"}));
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1, 500", "0503パン,3, 100"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 400 "}));
}
