/*
 * Rolls account 00's May 2024 book forward and expects no problems and a balance file Z00 holding
 * 802, that is 1,000 less 198.
 */
#include "common/testsupport.h"
#include "ledger/rollforward.h"
#include "ledger/problems.h"

class SmokeTest : public DataDirTest {};

TEST_F(SmokeTest, RollForwardInCurrentMonthWritesOnlyTheBalanceFile) {
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "0503パン,3, 198"});
  ledger::Problems p;
  ledger::zandaka_kousin("00", "24", "05", p);
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(bytesOf("Z00"), crlf({" 802 "}));
}
