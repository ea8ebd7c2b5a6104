#pragma once
// The small book the report tests share: its category menu, its ledger files across a year end
// and the whole report texts expected of it.
#include <QStringList>

#include "common/testsupport.h"
#include "ledger/accounts.h"
#include "report/report_logic.h"

using report::Layout;
using report::Range;
using report::ReportResult;

// A menu of 16 lines with names shorter, as long as and longer than the report's name fields.
QStringList reportMenu();

// The whole report of that book from November 2024 to February 2025, in each layout, made on
// 10 February 2025.
extern const QStringList kFullYearEnd;
extern const QStringList kSubtotalYearEnd;

class ReportTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setToday(2025, 2, 10);
    writeLinesCrLf("menuna.dat", reportMenu());
  }

  // A small book across a year end: November and December 2024, nothing in January 2025,
  // February 2025; cash, account 01, account 32 (the last one scanned) and account 33 (never
  // scanned); extensions in both letter cases.
  void writeBook();
  // A book of ten years, 2015 to 2024: 6 accounts with 42 entries a month (30,240 entries), a
  // carry-over line and a transfer in each file.
  void writeTenYearBook();

  static Range yearEnd() { return Range{2024, 11, 2025, 2}; }
};
