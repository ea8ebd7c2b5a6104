#pragma once
// The small book the search tests share: cash and one bank account ("銀行") over December 2023
// and January 2024 (a year end), with the product written in hiragana, katakana, half-width
// katakana and full-width letters, a transfer from cash to the bank, lines of one day in two
// accounts, and lines out of day order in a file. File name -> lines (written CP932, CR LF).
#include <QMap>
#include <QString>
#include <QStringList>

#include "common/testsupport.h"

inline QMap<QString, QStringList> searchBookFiles() {
  return {
      {QStringLiteral("口座名.dat"), {QStringLiteral("銀行")}},
      {QStringLiteral("menuna.dat"), sixteenLineMenu()},
      {QStringLiteral("G002312.d20"),
       {QStringLiteral("1201繰越,1,1000"), QStringLiteral("1205ぱん屋,2, 300"), QStringLiteral("1220PANDA文具,3, 1500"),
        QStringLiteral("1231振替>銀行,15, 2000")}},
      {QStringLiteral("G012312.d20"),
       {QStringLiteral("1201繰越,1,50000"), QStringLiteral("1231振替<現金,16, 2000"), QStringLiteral("1225ﾊﾟﾝ,2, 120")}},
      {QStringLiteral("G002401.d20"),
       {QStringLiteral("0101繰越,1,-2800"), QStringLiteral("0103パン,2, 250"), QStringLiteral("0103ケーキ,2, 500"),
        QStringLiteral("0125給料,1, 200000")}},
      {QStringLiteral("G012401.d20"),
       {QStringLiteral("0101繰越,1, 51880"), QStringLiteral("0103ｐａｎｄａ,4, 800"), QStringLiteral("0102パン,2, 180")}},
  };
}

// A test on that book, with today 2024-01-31.
class SearchBookTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setToday(2024, 1, 31);
    const auto files = searchBookFiles();
    for (auto it = files.cbegin(); it != files.cend(); ++it) writeLinesCrLf(it.key(), it.value());
  }
};
