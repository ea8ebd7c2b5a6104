// Deleting a recorded line, and the other half of a transfer in the other account's file.
#include <QFile>

#include "common/testsupport.h"
#include "entry/editing_logic.h"
#include "ledger/journal.h"
#include "entry/monthgrid_logic.h"

using namespace entry;

namespace {

// A request to delete grid row `row` of the account's month as the grid shows it now.
DeleteRequest requestFor(const ledger::Book& book, const QString& account, const QString& name, const QString& yy, const QString& mm,
                         int row) {
  // The request is built from the grid as it shows the month now, so its shown row count and cells
  // match the file; the refusal tests then change them on purpose.
  const MonthGrid grid = buildMonthGrid(book, account, ym(yy, mm));
  DeleteRequest r;
  r.account = account;
  r.accountName = name;
  r.month = ym(yy, mm);
  r.row = row;
  r.shownRows = int(grid.rows.size());
  // QList::value gives an empty list for a row out of range instead of reading past the end.
  r.cells = grid.rows.value(row - 1);
  return r;
}

}  // namespace

class DeleteTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    // Names accounts 01 and 02. Cash, account 00, goes by 現金 in the lines and is not listed.
    writeLinesCrLf("口座名.dat", {"銀行", "カード"});
  }
};

// With N file lines, grid row r is file line N + 1 - r. Row 1 removes 給料, giving 1000 - 198 = 802.
// Row 2 removes パン, giving 1000 + 5000 = 6000. Row 3 removes the carry-over, giving 5000 - 198 =
// 4802. file.tmp keeps the month's earlier content.
TEST_F(DeleteTest, DeletingRowRemovesFileLineNPlusOneMinusR) {
  const QStringList may = {"0501繰越,1,1000", "0503パン,3, 198", "0510給料,1, 5000"};
  struct Case {
    int row;
    QStringList after;
    const char* z00;
  };
  const Case cases[] = {
      {1, {"0501繰越,1,1000", "0503パン,3, 198"}, " 802 "},
      {2, {"0501繰越,1,1000", "0510給料,1, 5000"}, " 6000 "},
      // The carry-over line can be deleted like any other.
      {3, {"0503パン,3, 198", "0510給料,1, 5000"}, " 4802 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    writeLinesCrLf("G002405.D20", may);
    const Outcome o = deleteRow(book, requestFor(book, "00", "現金", "24", "05", c.row));
    EXPECT_TRUE(o.changed);
    EXPECT_TRUE(o.messages.isEmpty()) << o.messages.join("|").toStdString();
    EXPECT_TRUE(o.background.isEmpty());
    EXPECT_EQ(bytesOf("G002405.D20"), crlf(c.after));
    EXPECT_EQ(bytesOf("Z00"), crlf({QString::fromUtf8(c.z00)}));
    EXPECT_EQ(bytesOf("file.tmp"), crlf(may));
  }
}

// Each decoy differs from the partner in a single respect: the amount, the date and direction, the
// category or the account name. Only the line at index 1 of the bank's month may go.
TEST_F(DeleteTest, TransferOutRemovesExactlyItsPartnerAndLeavesTheDecoys) {
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0505振替>銀行,15, 500"});
  const QStringList bank = {
      "0501繰越,1,2000",
      "0505振替<現金,16, 500",   // the partner
      "0505振替<現金,16, 1500",  // contains "500"
      "0516振替>現金,15, 500",   // dated the 16th: contains "16"
      "0505振替<現金,3, 500",    // same texts, but not the transfer-in category
      "0505振替<現金X,16, 500",  // a longer account name
  };
  writeLinesCrLf("G012405.d20", bank);
  const Outcome o = deleteRow(book, requestFor(book, "00", "現金", "24", "05", 1));
  EXPECT_TRUE(o.changed);
  EXPECT_TRUE(o.messages.isEmpty()) << o.messages.join("|").toStdString();
  EXPECT_TRUE(o.background.isEmpty());
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000"}));
  QStringList bankAfter = bank;
  bankAfter.removeAt(1);
  EXPECT_EQ(bytesOf("G012405.d20"), crlf(bankAfter));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 1000 "}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 3000 "}));  // 2000 + 1500 - 500 - 500 + 500
  // The last file rewritten was the bank's: its previous content is the backup.
  EXPECT_EQ(bytesOf("file.tmp"), crlf(bank));
}

// Seen from account 01, 振替<現金 is matched against account 00's 振替>銀行 lines by amount, so the 3000
// line goes and the 300 line stays; cash's balance becomes 9000 - 300 = 8700.
TEST_F(DeleteTest, TransferInFromTheOtherSideFindsTheCashAccount) {
  // Seen from account 01: its line names "現金", which is account 00.
  writeLinesCrLf("G012405.D20", {"0501繰越,1,0", "0507振替<現金,16, 3000"});
  writeLinesCrLf("G002405.d20", {"0501繰越,1,9000", "0507振替>銀行,15, 3000", "0507振替>銀行,15, 300"});
  const Outcome o = deleteRow(book, requestFor(book, "01", "銀行", "24", "05", 1));
  EXPECT_TRUE(o.changed);
  EXPECT_TRUE(o.messages.isEmpty()) << o.messages.join("|").toStdString();
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,0"}));
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,9000", "0507振替>銀行,15, 300"}));
  EXPECT_EQ(bytesOf("Z00"), crlf({" 8700 "}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 0 "}));
}

// Amounts compare by value, so "500" and " 500.0" are both exact matches, and the later of the two
// is removed. 家賃>現金 carries another product and stays.
TEST_F(DeleteTest, AmongSeveralExactPartnersTheLastGoes) {
  writeLinesCrLf("G002405.D20", {"0501繰越,1,0", "0505<カード,16, 500"});
  // Two exact partners (amount by value: "500" and " 500.0"), and a decoy with an empty product
  // test would also hit.
  writeLinesCrLf("G022405.d20", {"0505>現金,15,500", "0505>現金,15, 500.0", "0505家賃>現金,15, 500"});
  const Outcome o = deleteRow(book, requestFor(book, "00", "現金", "24", "05", 1));
  EXPECT_TRUE(o.changed);
  EXPECT_TRUE(o.background.isEmpty());
  EXPECT_EQ(bytesOf("G022405.d20"), crlf({"0505>現金,15,500", "0505家賃>現金,15, 500"}));
}

// With no exact partner, the deletion still removes its own line, reports a background message
// with a beep, and leaves the bank's month and its balance file untouched.
TEST_F(DeleteTest, NoPartnerLineLeavesTheOtherAccountUntouched) {
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0505振替>銀行,15, 500"});
  const QStringList bank = {"0501繰越,1,2000", "0505振替<現金,16, 1500", "0516振替<現金,16, 500"};
  writeLinesCrLf("G012405.d20", bank);
  writeLinesCrLf("Z01", {" 123 "});
  const Outcome o = deleteRow(book, requestFor(book, "00", "現金", "24", "05", 1));
  EXPECT_TRUE(o.changed);
  EXPECT_EQ(o.background, "口座（先）の削除がうまくできませんでした");
  EXPECT_TRUE(o.beep);
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000"}));
  EXPECT_EQ(bytesOf("G012405.d20"), crlf(bank));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 123 "}));
}

// A partner month with no file is reported the same way, and neither that month nor its balance
// file is created.
TEST_F(DeleteTest, PartnerMonthWithoutFileIsNotCreated) {
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0505振替>銀行,15, 500"});
  const Outcome o = deleteRow(book, requestFor(book, "00", "現金", "24", "05", 1));
  EXPECT_TRUE(o.changed);
  EXPECT_EQ(o.background, "口座（先）の削除がうまくできませんでした");
  EXPECT_FALSE(exists("G012405.d20"));
  EXPECT_FALSE(exists("Z01"));
}

// The product has no < or > marker, so only the line's own row goes, even though the bank holds a
// line that looks like its partner.
TEST_F(DeleteTest, TransferWithoutMarkerDeletesOnlyItsOwnLineAndSaysSo) {
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0505レシート,15, 500"});
  const QStringList bank = {"0501繰越,1,2000", "0505レシート<現金,16, 500"};
  writeLinesCrLf("G012405.d20", bank);
  const Outcome o = deleteRow(book, requestFor(book, "00", "現金", "24", "05", 1));
  EXPECT_TRUE(o.changed);
  EXPECT_TRUE(o.beep);
  ASSERT_EQ(o.messages.size(), 1);
  EXPECT_EQ(o.messages[0],
            "口座間移動の行ですが、品目に相手の口座名がありません。この行だけを削除しました（相手口座の行は見つかりません）。");
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000"}));
  EXPECT_EQ(bytesOf("G012405.d20"), crlf(bank));
}

// 旧口座 is neither in the list nor cash, so no partner file is searched and cash's month keeps both
// lines.
TEST_F(DeleteTest, UnknownPartnerAccountIsNotTakenForCash) {
  writeLinesCrLf("G012405.D20", {"0501繰越,1,1000", "0505振替>旧口座,15, 500"});
  const QStringList cash = {"0501繰越,1,0", "0505振替<銀行,16, 500"};
  writeLinesCrLf("G002405.d20", cash);
  const Outcome o = deleteRow(book, requestFor(book, "01", "銀行", "24", "05", 1));
  EXPECT_TRUE(o.changed);
  EXPECT_EQ(o.messages,
            QStringList{"相手口座「旧口座」は口座名.datにありません。この行だけを削除しました（相手口座の行は削除していません）。"});
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,1000"}));
  EXPECT_EQ(bytesOf("G002405.d20"), crlf(cash));
}

// Without the account list, a transfer line is refused as a whole, and the own file keeps its
// bytes.
TEST_F(DeleteTest, UnreadableAccountListRefusesATransferDeletion) {
  QFile::remove(path("口座名.dat"));
  const QStringList own = {"0501繰越,1,1000", "0505振替>銀行,15, 500"};
  writeLinesCrLf("G002405.D20", own);
  const Outcome o = deleteRow(book, requestFor(book, "00", "現金", "24", "05", 1));
  EXPECT_FALSE(o.changed);
  EXPECT_EQ(o.messages.size(), 1);
  EXPECT_EQ(bytesOf("G002405.D20"), crlf(own));
}

TEST_F(DeleteTest, RefusedDeletionsChangeNothing) {
  struct Case {
    const char* what;
    const char* mm;
    QStringList file;
    int shownRowsDelta;  // added to the rows the grid shows
    QString replaceProduct;  // when set, the row's product cell shows this instead
    const char* message;
  };
  const Case cases[] = {
      {"month after this month", "06", {"0601繰越,1,0", "0603パン,3, 198"}, 0, QString(),
       "削除は、今月か前の月の分のみです"},
      {"grid shows fewer rows", "05", {"0501繰越,1,0", "0503パン,3, 198"}, -1, QString(),
       "表示している行とファイルの内容が合いません。表示し直しましたので、もう一度選んでください。"},
      {"row shows another line", "05", {"0501繰越,1,0", "0503パン,3, 198"}, 0, "米",
       "表示している行とファイルの内容が合いません。表示し直しましたので、もう一度選んでください。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("G0024%1.D20").arg(c.mm);
    writeLinesCrLf(name, c.file);
    // Each case starts from a request that would be accepted, then changes only one thing, either
    // the month, the row count or the product cell.
    DeleteRequest r = requestFor(book, "00", "現金", "24", c.mm, 1);
    r.shownRows += c.shownRowsDelta;
    if (!c.replaceProduct.isNull()) r.cells[1] = c.replaceProduct;
    const Outcome o = deleteRow(book, r);
    EXPECT_FALSE(o.changed);
    EXPECT_EQ(o.messages, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(bytesOf(name), crlf(c.file));
    // Neither file.tmp nor Z00 existing shows that no write happened at all.
    EXPECT_FALSE(exists("file.tmp"));
    EXPECT_FALSE(exists("Z00"));
  }
}

// With three lines, (0, 3) removes the last one; with two lines, (1, -1) removes the first. The
// same call on the one line left fails, writes nothing and adds to the problems.
TEST_F(DeleteTest, DelfileCountsFromTheEnd) {
  writeLinesCrLf("x.d20", {"0501a,3,1", "0502b,3,2", "0503c,3,3"});
  ledger::Problems p;
  // deleteLine is one step of a deletion, inside the deletion's operation.
  ledger::Operation op(book, QStringLiteral("削除"));
  EXPECT_TRUE(deleteLine(book, "x.d20", 0, 3, p));
  EXPECT_EQ(bytesOf("x.d20"), crlf({"0501a,3,1", "0502b,3,2"}));
  EXPECT_TRUE(deleteLine(book, "x.d20", 1, -1, p));
  EXPECT_EQ(bytesOf("x.d20"), crlf({"0502b,3,2"}));
  // Out of range: nothing written.
  EXPECT_FALSE(deleteLine(book, "x.d20", 1, -1, p));
  EXPECT_EQ(bytesOf("x.d20"), crlf({"0502b,3,2"}));
  EXPECT_FALSE(p.empty());
}

// The partner of a 銀行 transfer out is 振替<現金 in category 16 with an amount of 500 on the 5th of
// 2024/05. Quoting and a missing space before the amount still match, while any other day, month,
// category, marker, name, product or amount does not.
TEST_F(DeleteTest, PartnerSearchTableOfExactMatches) {
  Partner out;
  out.hasMarker = true;
  out.product = "振替";
  out.accountName = "銀行";
  out.account = "01";
  out.category = "16";
  out.marker = ">";
  out.amount = " 500";
  struct Case {
    const char* line;
    bool matches;
  };
  const Case cases[] = {
      {"0505振替<現金,16, 500", true},  {"0505振替<現金,16,500", true},     {"\"0505振替<現金\",16,500", true},
      {"0505振替<現金,16, 1500", false}, {"0505振替<現金,16, 50", false},   {"0516振替<現金,16, 500", false},
      {"0505振替<現金,15, 500", false},  {"0505振替>現金,16, 500", false},  {"0505振替<現金2,16, 500", false},
      {"0505大振替<現金,16, 500", false}, {"0405振替<現金,16, 500", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ledger::LedgerRead read = ledger::entriesFromText(QString::fromUtf8(c.line));
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(findPartnerEntry(read.entries, ym("24", "05"), "05", out, "現金").has_value(), c.matches);
  }
}

// The product is split at its first marker, and the category is mirrored: 15 gives 16 and 16 gives
// 15. The amount comes from whichever amount cell holds text. An account name not in the list,
// such as 銀行>x, gives no account number, and a < line in category 15 gives no marker.
TEST_F(DeleteTest, PartnerOfSplitsAtTheFirstMarker) {
  const QStringList list = {"銀行", "カード"};
  const Partner a = partnerOf({"05", "振替>カード", " 500", "15", "", "0"}, list);
  EXPECT_TRUE(a.hasMarker);
  EXPECT_EQ(a.product, "振替");
  EXPECT_EQ(a.account, std::optional<QString>("02"));
  EXPECT_EQ(a.category, "16");
  EXPECT_EQ(a.amount, " 500");
  const Partner b = partnerOf({"05", "振替<現金", "", "16", "700", "0"}, list);
  EXPECT_EQ(b.account, std::optional<QString>("00"));
  EXPECT_EQ(b.category, "15");
  EXPECT_EQ(b.amount, "700");
  const Partner c = partnerOf({"05", "振替>銀行>x", " 1", "15", "", "0"}, list);
  EXPECT_EQ(c.accountName, "銀行>x");
  EXPECT_FALSE(c.account.has_value());
  EXPECT_FALSE(partnerOf({"05", "振替<銀行", " 1", "15", "", "0"}, list).hasMarker);
}
