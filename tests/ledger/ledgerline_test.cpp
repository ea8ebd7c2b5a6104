#include <gtest/gtest.h>

#include <optional>

#include "common/testsupport.h"
#include "ledger/accounts.h"
#include "ledger/ledgerline.h"

using namespace ledger;

namespace {

const AccountList kAccounts = AccountList::fromLines({"銀行", "カード"});

}  // namespace

// One line read, and what its parts say.
TEST(LedgerLine, ReadsALineAndItsParts) {
  const struct {
    const char* name;
    const char* line;
    bool reads;
    const char* f1;
    const char* f2;
    const char* f3;
    const char* day;
    const char* product;
    bool carryOver;
    bool transfer;
  } cases[] = {
      {"ordinary", "0510パン,3, 198", true, "0510パン", "3", "198", "10", "パン", false, false},
      {"carry-over", "0501繰越,1,-2500", true, "0501繰越", "1", "-2500", "01", "繰越", true, false},
      {"transfer out", "0505振替>銀行,15, 3000", true, "0505振替>銀行", "15", "3000", "05", "振替>銀行", false, true},
      {"transfer in", "0505振替<現金,16, 3000", true, "0505振替<現金", "16", "3000", "05", "振替<現金", false, true},
      {"quoted comma", "\"0305パン,ケーキ\",3, 198", true, "0305パン,ケーキ", "3", "198", "05", "パン,ケーキ", false, false},
      {"four fields", "0305パン,ケーキ,3, 198", false, "", "", "", "", "", false, false},
      {"two fields", "0305パン,3", false, "", "", "", "", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<LedgerLine> l = readLedgerLine(QString::fromUtf8(c.line));
    ASSERT_EQ(l.has_value(), c.reads);
    if (!l) continue;
    EXPECT_EQ(l->f1, QString::fromUtf8(c.f1));
    EXPECT_EQ(l->f2, QString::fromUtf8(c.f2));
    EXPECT_EQ(l->f3, QString::fromUtf8(c.f3));
    EXPECT_EQ(l->day(), QString::fromUtf8(c.day));
    EXPECT_EQ(l->product(), QString::fromUtf8(c.product));
    EXPECT_EQ(l->isCarryOver(), c.carryOver);
    EXPECT_EQ(isTransferCategory(l->f2), c.transfer);
  }
}

// The partner a transfer line names, and the line it expects in the other account's file.
TEST(LedgerLine, TransferLinesNameTheirPartner) {
  const struct {
    const char* line;
    const char* ownName;
    bool hasMarker;
    Transfer side;
    const char* product;
    const char* accountName;
    std::optional<QString> account;
    const char* expectedPartner;  // the partner line's text; "" when there is no marker
  } cases[] = {
      {"0505振替>銀行,15, 3000", "現金", true, Transfer::Out, "振替", "銀行", QStringLiteral("01"), "0505振替<現金,16,3000"},
      {"0507戻し<現金,16,700", "カード", true, Transfer::In, "戻し", "現金", QStringLiteral("00"), "0507戻し>カード,15,700"},
      // The name is all that follows the first mark of the line's side.
      {"0505振替>銀行>x,15, 1", "現金", true, Transfer::Out, "振替", "銀行>x", std::nullopt, "0505振替<現金,16,1"},
      // A mark of the other side is no marker of this one.
      {"0505振替<銀行,15, 1", "現金", false, Transfer::Out, "", "", std::nullopt, ""},
      {"0505振替,16, 1", "現金", false, Transfer::In, "", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<LedgerLine> l = readLedgerLine(QString::fromUtf8(c.line));
    ASSERT_TRUE(l.has_value());
    const TransferPartner p = transferPartnerOf(l->product(), l->f2, kAccounts);
    EXPECT_EQ(p.side, c.side);
    EXPECT_EQ(p.hasMarker, c.hasMarker);
    EXPECT_EQ(p.product, QString::fromUtf8(c.product));
    EXPECT_EQ(p.accountName, QString::fromUtf8(c.accountName));
    EXPECT_EQ(p.account, c.account);
    if (!p.hasMarker) continue;
    const LedgerLine partner = partnerLine(l->f1.left(4), p.product, p.side, QString::fromUtf8(c.ownName), l->f3);
    EXPECT_EQ(partner.text(), QString::fromUtf8(c.expectedPartner));
    // The first field built again from the parts is the one read.
    EXPECT_EQ(transferFirstField(l->f1.left(4), p.product, p.side, p.accountName), l->f1);
  }
}

// Finding a transfer's partner: the first field exactly, category and amount by value, and the
// last of several that match.
TEST(LedgerLine, FindsTheLastExactPartnerLine) {
  const LedgerLine expected = partnerLine("0505", "振替", Transfer::Out, "現金", " 500");
  const QList<LedgerLine> lines = {
      {"0505振替<現金", "16", "500"},       // 0: matches (amount by value)
      {"0505振替<現金", "15", " 500"},      // 1: the wrong category
      {"0505振替<現金 ", "16", " 500"},     // 2: the first field differs by a blank
      {"0505振替<現金", "16.0", "500.0"},   // 3: matches (by value)
      {"0505振替<現金2", "16", " 500"},     // 4: another account's name
      {"0505振替>現金", "16", " 500"},      // 5: the mark of the wrong side
  };
  const bool matches[] = {true, false, false, true, false, false};
  for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(isPartnerLine(lines[i], expected), matches[i]) << i;
  EXPECT_EQ(findPartnerLine(lines, expected), std::optional<int>(3));
  EXPECT_EQ(findPartnerLine(lines.mid(1, 2), expected), std::nullopt);
}

TEST(LedgerLine, SplitsAProductAtATransferMark) {
  const struct {
    const char* product;
    std::optional<Transfer> side;
    bool found;
    Transfer foundSide;
    const char* before;
    const char* after;
  } cases[] = {
      {"振替>銀行<x", std::nullopt, true, Transfer::Out, "振替", "銀行<x"},
      {"振替<銀行>x", std::nullopt, true, Transfer::In, "振替", "銀行>x"},
      {"振替>銀行<x", Transfer::In, true, Transfer::In, "振替>銀行", "x"},
      {"振替>銀行<x", Transfer::Out, true, Transfer::Out, "振替", "銀行<x"},
      {"パン", std::nullopt, false, Transfer::Out, "パン", ""},
      {"振替<銀行", Transfer::Out, false, Transfer::Out, "振替<銀行", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    const TransferMark m = splitTransferMark(QString::fromUtf8(c.product), c.side);
    EXPECT_EQ(m.found, c.found);
    if (m.found) EXPECT_EQ(m.side, c.foundSide);
    EXPECT_EQ(m.product, QString::fromUtf8(c.before));
    EXPECT_EQ(m.accountName, QString::fromUtf8(c.after));
  }
}

// The category predicates read the category text as a number.
TEST(LedgerLine, CategoryPredicatesReadTheNumber) {
  const struct {
    const char* text;
    bool income;
    bool transfer;
    bool spending;
  } cases[] = {
      {"1", true, false, false},     {"01", true, false, false},   {"3", false, false, true},
      {" 14", false, false, true},   {"15", false, true, false},   {" 15", false, true, false},
      {"15.0", false, true, false},  {"15x", false, true, false},  {"16", true, true, false},
      {"150", false, false, false},  {"2.5", false, false, false}, {"", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString t = QString::fromUtf8(c.text);
    EXPECT_EQ(isIncomeCategory(t), c.income);
    EXPECT_EQ(isTransferCategory(t), c.transfer);
    EXPECT_EQ(isSpendingCategory(t), c.spending);
  }
  EXPECT_EQ(transferSide("15"), Transfer::Out);
  EXPECT_EQ(transferSide(" 15"), Transfer::Out);
  EXPECT_EQ(transferSide("16"), Transfer::In);
}

// The scan over one line: where the amount field begins, and a quote the line leaves open.
TEST(LedgerLine, ScansOneLine) {
  const struct {
    const char* line;
    qsizetype amountAt;
    bool opensQuote;
  } cases[] = {
      {"0501繰越,1,100", 9, false},
      {"\"05,01繰越\",1,100", 12, false},
      {" \"a\" x , 1 ,  2", 12, false},
      {"0501繰越,1", -1, false},
      {"0501,\"1,2", -1, true},
      {"\"0501,1,2", -1, true},
      {"0501,1,\"2", 7, true},
      {"", -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const QString line = QString::fromUtf8(c.line);
    EXPECT_EQ(amountFieldStart(line), c.amountAt);
    EXPECT_EQ(opensQuote(line), c.opensQuote);
  }
}
