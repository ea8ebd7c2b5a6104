// Transfers must land in the account the user chose and never be left half-written: account
// numbers are the account list's line numbers (blank lines too), and both lines of a pair are
// written or deleted before either account rolls forward.
#include "common/testsupport.h"
#include "entry/editing_logic.h"
#include "entry/monthgrid_logic.h"
#include "ledger/newentry.h"
#include "entry/startup_logic.h"
#include "ledger/datastore.h"

using namespace entry;
using ledger::EntryResult;
using ledger::NewEntry;
using ledger::recordEntry;

// Each test runs in its own data folder from DataDirTest; the fixture adds a write recorder that
// tests switch on with recordWrites().
class TransferSafetyTest : public DataDirTest {
 protected:
  void TearDown() override {
    // The hook lambda captures this, so it is cleared before the base teardown; left set, a later
    // write would call into a fixture that no longer exists.
    ledger::setFaultHook(nullptr);
    DataDirTest::TearDown();
  }
  // Records the month and balance files in the order they are put in place.
  void recordWrites() {
    ledger::setFaultHook([this](ledger::WriteStep step, const QString& file) {
      // Only the Rename step of month files (G…) and balance files (Z…) is kept, so the list holds
      // the order in which finished files replace the old ones; returning true lets every step go
      // ahead.
      if (step == ledger::WriteStep::Rename && (file.startsWith('G') || file.startsWith('Z'))) written.append(file);
      return true;
    });
  }
  // Names of the recorded month and balance files, oldest first; stays empty until recordWrites()
  // is called.
  QStringList written;
};

TEST_F(TransferSafetyTest, PickerPositionsAreAccountNumbersEvenWithBlankLines) {
  writeLinesCrLf("口座名.dat", {"銀行", "", "カード"});
  EXPECT_EQ(readAccountNames(book), (QStringList{"銀行", "", "カード"}));
  // The partner list puts 現金 before the account list, so index i names account i: index 2 is the
  // blank line and index 3 is カード, not index 2.
  EXPECT_EQ(readPartnerNames(book), (QStringList{"現金", "銀行", "", "カード"}));
}

TEST_F(TransferSafetyTest, ATransferToTheThirdAccountGoesIntoItsFile) {
  writeLinesCrLf("口座名.dat", {"銀行", "", "カード"});
  const QStringList partners = *readPartnerNames(book);
  NewEntry e;
  e.month = ledger::YearMonth::fromTexts("24", "05");
  e.day = "10";
  e.product = "振替";
  e.category = "15";
  e.amount = " 3000";
  e.account = 0;
  e.accountName = "現金";
  // Index 3 in the partner list is account 03 (カード), so the line must land in G03…, not in the
  // file of the second non-blank name.
  e.partner = 3;
  e.partnerName = partners.at(3);
  ledger::Problems problems;
  const EntryResult r = recordEntry(book, e, problems);
  ASSERT_EQ(r.outcome, EntryResult::Outcome::Recorded) << problems.text().toStdString();
  // G03 did not exist, so it is created with a zero carry line for May, and the partner line gets
  // category 16 and 振替<現金 where the source used 15 and 振替>.
  EXPECT_EQ(bytesOf("G032405.D20"), crlf({"0501繰越,1, 0", "0510振替<現金,16, 3000"}));
  // G02 belongs to the blank line and G01 to 銀行; writing into either would mean the index was
  // counted without the blank line.
  EXPECT_FALSE(exists("G022405.D20"));
  EXPECT_FALSE(exists("G012405.D20"));
}

TEST_F(TransferSafetyTest, DeletingATransferFindsThePartnerAfterABlankLine) {
  writeLinesCrLf("口座名.dat", {"銀行", "", "カード"});
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0505振替>カード,15, 500"});
  writeLinesCrLf("G032405.D20", {"0501繰越,1,0", "0505振替<現金,16, 500"});
  const MonthGrid grid = buildMonthGrid(book, "00", ym("24", "05"));
  DeleteRequest r{"00", "現金", ym("24", "05"), 1, int(grid.rows.size()), grid.rows.value(0)};
  const Outcome o = deleteRow(book, r);
  EXPECT_TRUE(o.messages.isEmpty()) << o.messages.join("|").toStdString();
  EXPECT_TRUE(o.background.isEmpty()) << o.background.toStdString();
  // Only the carry line is left in G03, so the partner line was found in account 03's file even
  // though the blank line stands between.
  EXPECT_EQ(bytesOf("G032405.D20"), crlf({"0501繰越,1,0"}));
}

TEST_F(TransferSafetyTest, ATransferEntryWritesBothLinesBeforeEitherRollForward) {
  // With today in July, May is a past month, so recording into it must also roll the balances
  // forward.
  setToday(2024, 7, 1);
  writeLinesCrLf("口座名.dat", {"銀行"});
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
  writeLinesCrLf("G012405.D20", {"0501繰越,1,0"});
  recordWrites();
  NewEntry e{ym("24", "05"), "10", "振替", "15", " 300", 0, "現金", 1, "銀行"};
  ledger::Problems problems;
  ASSERT_EQ(recordEntry(book, e, problems).outcome, EntryResult::Outcome::Recorded) << problems.text().toStdString();
  ASSERT_GE(written.size(), 2);
  QStringList firstTwo = written.mid(0, 2);
  // Sorted because the test asks only that both month files come first, not which of the two comes
  // first.
  firstTwo.sort();
  EXPECT_EQ(firstTwo, (QStringList{"G002405.D20", "G012405.D20"})) << written.join(" ").toStdString();
  // 1000 − 300 leaves 700 in cash, and the 300 moved shows in account 01's balance.
  EXPECT_EQ(bytesOf("Z00"), crlf({" 700 "}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 300 "}));
}

TEST_F(TransferSafetyTest, DeletingATransferRemovesBothLinesBeforeEitherRollForward) {
  setToday(2024, 7, 1);
  writeLinesCrLf("口座名.dat", {"銀行"});
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0505振替>銀行,15, 500"});
  writeLinesCrLf("G012405.D20", {"0501繰越,1,0", "0505振替<現金,16, 500"});
  const MonthGrid grid = buildMonthGrid(book, "00", ym("24", "05"));
  DeleteRequest r{"00", "現金", ym("24", "05"), 1, int(grid.rows.size()), grid.rows.value(0)};
  recordWrites();
  const Outcome o = deleteRow(book, r);
  EXPECT_TRUE(o.messages.isEmpty()) << o.messages.join("|").toStdString();
  ASSERT_GE(written.size(), 2);
  QStringList firstTwo = written.mid(0, 2);
  firstTwo.sort();
  EXPECT_EQ(firstTwo, (QStringList{"G002405.D20", "G012405.D20"})) << written.join(" ").toStdString();
  // The partner line is gone; rolling forward from May then yields July carry lines of 1000 and 0,
  // the balances before the transfer.
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,0"}));
  EXPECT_EQ(bytesOf("G002407.d20"), crlf({"0701繰越,1, 1000"}));
  EXPECT_EQ(bytesOf("G012407.d20"), crlf({"0701繰越,1, 0"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 1000 "}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 0 "}));
}

TEST_F(TransferSafetyTest, AnEntryIntoAMonthThatDoesNotReadIsRefusedAndNothingChanges) {
  setToday(2024, 6, 1);
  writeLinesCrLf("口座名.dat", {"銀行"});
  // The second line has one comma-separated field more than the carry line, so it does not read as
  // an entry.
  const QByteArray may = crlf({"0501繰越,1,1000", "0503パン,ケーキ,3, 100"});
  writeBytes("G002405.D20", may);
  writeLinesCrLf("G002406.D20", {"0601繰越,1, 900"});
  // Partner −1 with an empty partner name is an entry with no transfer partner, so only G00 would
  // be written.
  NewEntry e{ym("24", "05"), "10", "米", "3", " 50", 0, "現金", -1, ""};
  ledger::Problems problems;
  const EntryResult r = recordEntry(book, e, problems);
  EXPECT_EQ(r.outcome, EntryResult::Outcome::WriteFailed);
  EXPECT_TRUE(problems.text().contains("G002405.D20")) << problems.text().toStdString();
  // The problem text names both the file and the line that failed to read, so the user can find
  // it.
  EXPECT_TRUE(problems.text().contains("2 行目")) << problems.text().toStdString();
  EXPECT_EQ(bytesOf("G002405.D20"), may);
  EXPECT_EQ(bytesOf("G002406.D20"), crlf({"0601繰越,1, 900"}));
  // No balance file was created, so the refusal came before any write, June's file included.
  EXPECT_FALSE(exists("Z00"));
}
