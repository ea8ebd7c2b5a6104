// The recurring list and the monthly run: the whole list file after adds and deletes, the ledger
// lines and balances the run writes, and the refusals with nothing written.
#include <QMap>

#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "recurring/recurring_logic.h"

using namespace recurring;

namespace {

// Every test reads and writes this one list file by name, and each message about a list that
// cannot be written or has changed must name it.
const QString kList = QStringLiteral("ikaktu.txt");

class RecurringTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();  // today is 2024-05-15
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    // The account list holds no cash line: the pickers put 現金 before it, so 銀行 is account 01 and
    // カード is 02, the numbers the list lines carry.
    writeLinesCrLf("口座名.dat", {"銀行", "カード"});
  }
  void TearDown() override {
    // The hook is cleared here as well, so a test that stops partway through a failing-write loop
    // does not leave writes failing for the next test.
    ledger::setFaultHook(nullptr);
    DataDirTest::TearDown();
  }

  // Rent of 80000 from account 01 on the 25th of every month, category 5.
  static EntryInput rent() {
    EntryInput in;
    // The category is the picker position counted from zero, and the composed line writes it plus
    // one: 4 becomes 05, 14 becomes 15 and 15 becomes 16.
    in.category = 4;
    in.account = 1;
    in.accountName = "銀行";
    in.month = "毎月";
    in.day = "25";
    in.product = "家賃";
    in.amount = "80000";
    return in;
  }
  // A standing transfer of 30000 out of account 01 into cash on the 27th.
  static EntryInput withdrawal() {
    EntryInput in = rent();
    // Position 14 is a transfer position, so a partner is required; partner 0 is cash, and the
    // composed line gains ",00,現金" after the amount.
    in.category = 14;
    in.day = "27";
    in.product = "引出";
    in.amount = "30000";
    in.partner = 0;
    in.partnerName = "現金";
    return in;
  }

  // The snapshot maps every file name to its bytes, so two equal snapshots prove that no file was
  // created, removed or changed in between.
  QMap<QString, QByteArray> snapshot() const {
    QMap<QString, QByteArray> all;
    for (const QString& n : fileNames()) all[n] = bytesOf(n);
    return all;
  }
};

// ---------------------------------------------------------------- the list

TEST_F(RecurringTest, AddsAppendTheComposedLinesAndDeletesRewriteTheRest) {
  EXPECT_TRUE(addEntry(book, rent()).refusal.isEmpty());
  EXPECT_TRUE(addEntry(book, withdrawal()).refusal.isEmpty());
  // The same entry added twice is kept twice: the list takes no notice of duplicates.
  EXPECT_TRUE(addEntry(book, rent()).refusal.isEmpty());
  EntryInput in = withdrawal();
  in.category = 15;  // transfer in, month 04 only
  in.month = "04";
  in.partner = 2;
  in.partnerName = "カード";
  // The field order is account number, account name, month, day, product, category plus one,
  // amount, then partner number and partner name for a transfer.
  EXPECT_EQ(addEntry(book, in).line, "01,銀行,04,27,引出,16,30000,02,カード");

  const QStringList all = {"01,銀行,毎月,25,家賃,05,80000", "01,銀行,毎月,27,引出,15,30000,00,現金",
                           "01,銀行,毎月,25,家賃,05,80000", "01,銀行,04,27,引出,16,30000,02,カード"};
  EXPECT_EQ(bytesOf(kList), crlf(all));
  EXPECT_EQ(readList(book).lines, all);

  // A delete gets the lines as shown and the selected index; removing index 1 rewrites the other
  // three in their order.
  EXPECT_TRUE(deleteEntry(book, all, 1).isEmpty());
  const QStringList three = {all[0], all[2], all[3]};
  EXPECT_EQ(bytesOf(kList), crlf(three));

  // Each later delete passes the lines left by the one before it, which is what the file then
  // holds.
  EXPECT_TRUE(deleteEntry(book, three, 0).isEmpty());
  EXPECT_TRUE(deleteEntry(book, {all[2], all[3]}, 1).isEmpty());
  EXPECT_TRUE(deleteEntry(book, {all[2]}, 0).isEmpty());
  // Deleting the last line keeps the file, now with zero bytes.
  EXPECT_TRUE(exists(kList));
  EXPECT_EQ(bytesOf(kList), QByteArray());
}

TEST_F(RecurringTest, AnAddEndsALastLineThatLacksItsLineEnd) {
  // The list's only line has no CRLF, so the add must end it first or the two lines would run
  // together.
  writeCp932(kList, "00,現金,毎月,01,米,02,3000");
  EXPECT_TRUE(addEntry(book, rent()).refusal.isEmpty());
  EXPECT_EQ(bytesOf(kList), crlf({"00,現金,毎月,01,米,02,3000", "01,銀行,毎月,25,家賃,05,80000"}));
}

TEST_F(RecurringTest, AnIncompleteChoiceDoesNothing) {
  struct Case {
    const char* what;
    int category, account, partner;
  };
  // -1 means nothing is picked; the transfer positions 14 and 15 also need a partner picked.
  const Case cases[] = {{"no category", -1, 1, -1}, {"no account", 4, -1, -1}, {"transfer out, no partner", 14, 1, -1},
                        {"transfer in, no partner", 15, 1, -1}};
  for (const Case& c : cases) {
    EntryInput in = rent();
    in.category = c.category;
    in.account = c.account;
    in.partner = c.partner;
    const AddOutcome out = addEntry(book, in);
    EXPECT_TRUE(out.incomplete) << c.what;
    EXPECT_TRUE(out.refusal.isEmpty()) << c.what;
  }
  // An incomplete choice does not even create the list file.
  EXPECT_FALSE(exists(kList));
}

TEST_F(RecurringTest, TextsThatWouldBreakTheListOrLedgerLineAreRefusedAndNothingIsWritten) {
  writeLinesCrLf(kList, {"00,現金,毎月,01,米,02,3000"});
  const QByteArray before = bytesOf(kList);
  struct Case {
    const char* field;
    QString value;
    QString message;
  };
  // Each case changes one field of rent() and expects the refusal for that field's rule; the month
  // may be 毎月 or two digits from 01 to 12, and the day two ASCII digits from 01 to 31.
  const Case cases[] = {
      {"product", "家賃,共益費", "品目に「,」（カンマ）は使えません"},
      {"product", "家賃\r\n", "品目に改行は使えません"},
      {"product", "前月繰越", "品目に「繰越」は使えません（繰越行と見なされます）"},
      {"product", "家賃>", "品目に「>」「<」は使えません（口座間移動の印です）"},
      {"product", "<家賃", "品目に「>」「<」は使えません（口座間移動の印です）"},
      {"product", "家賃한", "品目の「한」は保存できない文字です（Shift-JISにない文字）"},
      {"amount", "80,000", "金額に「,」（カンマ）は使えません"},
      {"amount", "\"80000", "金額を「\"」で始めることはできません"},
      {"amount", "8000\n0", "金額に改行は使えません"},
      {"month", "5", "月は「毎月」か01から12の2桁で指定してください"},
      {"month", "13", "月は「毎月」か01から12の2桁で指定してください"},
      {"month", "00", "月は「毎月」か01から12の2桁で指定してください"},
      {"month", "毎年", "月は「毎月」か01から12の2桁で指定してください"},
      {"month", "0,5", "月は「毎月」か01から12の2桁で指定してください"},
      {"day", "5", "日は01から31の2桁で指定してください"},
      {"day", "32", "日は01から31の2桁で指定してください"},
      {"day", "00", "日は01から31の2桁で指定してください"},
      {"day", "２５", "日は01から31の2桁で指定してください"},
      {"account", "銀行,本店", "口座名「銀行,本店」に「,」があるため登録できません（口座名を直してください）"},
  };
  for (const Case& c : cases) {
    EntryInput in = rent();
    const QString f = QString::fromLatin1(c.field);
    // Only the named field is changed, so each refusal can come from that field alone.
    if (f == "product") in.product = c.value;
    if (f == "amount") in.amount = c.value;
    if (f == "month") in.month = c.value;
    if (f == "day") in.day = c.value;
    if (f == "account") in.accountName = c.value;
    const AddOutcome out = addEntry(book, in);
    // A refusal is a different outcome from an incomplete choice: the caller shows the message
    // instead of doing nothing.
    EXPECT_FALSE(out.incomplete) << c.field;
    EXPECT_EQ(out.refusal, c.message) << c.field << " " << c.value.toStdString();
  }
  // The list bytes are compared after every case, so no refused add may have appended anything.
  EXPECT_EQ(bytesOf(kList), before);
}

TEST_F(RecurringTest, APartnerNameWithACommaIsRefused) {
  EntryInput in = withdrawal();
  in.partner = 2;
  in.partnerName = "カード,A";
  EXPECT_EQ(addEntry(book, in).refusal, "対象口座名「カード,A」に「,」があるため登録できません（口座名を直してください）");
  // A refused partner name leaves no list file behind.
  EXPECT_FALSE(exists(kList));
}

TEST_F(RecurringTest, AListThatCannotBeWrittenIsReportedByNameAndKeptWhole) {
  writeLinesCrLf(kList, {"00,現金,毎月,01,米,02,3000"});
  const QByteArray before = bytesOf(kList);
  for (ledger::WriteStep failing : {ledger::WriteStep::Write, ledger::WriteStep::Flush, ledger::WriteStep::Rename}) {
    // The hook returns true to let a step go ahead, so each pass makes the write fail at exactly
    // one step: Write, Flush or Rename.
    ledger::setFaultHook([failing](ledger::WriteStep step, const QString&) { return step != failing; });
    const AddOutcome out = addEntry(book, rent());
    EXPECT_TRUE(out.refusal.contains("ikaktu.txt")) << out.refusal.toStdString();
    EXPECT_TRUE(out.refusal.endsWith("一覧に追加できませんでした。")) << out.refusal.toStdString();
    // A delete under the same failing step must also report the list by name and keep its bytes.
    const QString problem = deleteEntry(book, {"00,現金,毎月,01,米,02,3000"}, 0);
    EXPECT_TRUE(problem.contains("ikaktu.txt")) << problem.toStdString();
    EXPECT_EQ(bytesOf(kList), before);
  }
  ledger::setFaultHook(nullptr);
  // With the hook cleared, the directory holds only these three files, so a write that stops at
  // any step leaves no other file behind.
  EXPECT_EQ(fileNames(), QStringList({"ikaktu.txt", "menuna.dat", "口座名.dat"}));
}

TEST_F(RecurringTest, ADeleteIsRefusedWhenTheFileNoLongerHoldsTheLinesShown) {
  writeLinesCrLf(kList, {"a,1", "b,2", "c,3"});
  const QByteArray before = bytesOf(kList);
  // The file holds three lines but only two are passed as shown, so the delete is refused rather
  // than rewriting the file from stale lines.
  const QString problem = deleteEntry(book, {"a,1", "b,2"}, 0);
  EXPECT_EQ(problem, "ikaktu.txt は画面を開いた後に変わっています。何も削除していません。画面を開き直してください。");
  EXPECT_EQ(bytesOf(kList), before);
  // No selection: nothing happens.
  EXPECT_TRUE(deleteEntry(book, {"a,1", "b,2", "c,3"}, -1).isEmpty());
  EXPECT_EQ(bytesOf(kList), before);
}

TEST_F(RecurringTest, AListThatIsNotShiftJisIsNotShownAndNotOverwrittenByADelete) {
  // These bytes do not read as CP932, so the list cannot be decoded.
  writeBytes(kList, QByteArray("00,\xff\xfe,\r\n"));
  const ListRead r = readList(book);
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_EQ(r.notice, "ikaktu.txt にShift-JIS(CP932)でない文字があります（一覧は表示できません。ファイルはそのままです）");
  // A delete returns the same notice as the read and leaves the file's bytes as they were.
  EXPECT_EQ(deleteEntry(book, {"x"}, 0), r.notice);
  EXPECT_EQ(bytesOf(kList), QByteArray("00,\xff\xfe,\r\n"));
}

// No list file is the normal empty state, not an error.
TEST_F(RecurringTest, AMissingListIsEmptyWithoutANotice) {
  const ListRead r = readList(book);
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_TRUE(r.notice.isEmpty());
}

TEST_F(RecurringTest, PickersAreTheMenuNamesAndTheAccountsAfterCash) {
  const PickerLists p = loadPickers(book);
  ASSERT_TRUE(p.ok) << p.error.toStdString();
  // One category per line of the sixteen-line menu.
  EXPECT_EQ(p.categories.size(), 16);
  EXPECT_EQ(p.categories.first(), "収入");
  // Position 14 is the transfer-out name, the same position the label and transfer checks treat as
  // a transfer.
  EXPECT_EQ(p.categories.at(14), "移動出");
  EXPECT_EQ(p.accounts, QStringList({"現金", "銀行", "カード"}));
  EXPECT_EQ(yearItems(), QStringList({"2019", "2020", "2021", "2022", "2023", "2024", "2025", "2026", "2027", "2028",
                                      "2029"}));
  EXPECT_EQ(entryMonthItems().first(), "毎月");
  EXPECT_EQ(entryMonthItems().last(), "12");
  EXPECT_EQ(dayItems().last(), "31");
}

TEST_F(RecurringTest, OpeningIsRefusedWithoutTheMenuOrAccountListOrWithAMenuLineLackingAComma) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString error;
  };
  const Case cases[] = {
      {"no menu", [this] { QFile::remove(path("menuna.dat")); }, "menuna.dat がありません\n毎月の一括処理の画面を開けません。"},
      {"no accounts", [this] { QFile::remove(path("口座名.dat")); }, "口座名.dat がありません\n毎月の一括処理の画面を開けません。"},
      {"line without comma",
       [this] {
         QStringList m = sixteenLineMenu();
         m[2] = "雑費";
         writeLinesCrLf("menuna.dat", m);
       },
       "menuna.dat の 3 行目に「,」がありません\n毎月の一括処理の画面を開けません。"},
  };
  for (const Case& c : cases) {
    // Both files are rewritten before each case because the previous case removed or changed one
    // of them.
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    writeLinesCrLf("口座名.dat", {"銀行", "カード"});
    c.arrange();
    const PickerLists p = loadPickers(book);
    EXPECT_FALSE(p.ok) << c.what;
    EXPECT_EQ(p.error, c.error) << c.what;
  }
}

TEST(RecurringLabels, TheAccountLabelFollowsTheCategory) {
  // Only the two transfer positions get an arrowed label; any other position, including -1 for
  // nothing picked, gets the plain one.
  EXPECT_EQ(accountLabel(14), "口座↓");
  EXPECT_EQ(accountLabel(15), "口座↑");
  EXPECT_EQ(accountLabel(2), "口座");
  EXPECT_EQ(accountLabel(-1), "口座");
  EXPECT_TRUE(isTransferPosition(14));
  EXPECT_TRUE(isTransferPosition(15));
  // Only 14 and 15 are transfer positions; the neighbours on either side are not.
  EXPECT_FALSE(isTransferPosition(13));
  EXPECT_FALSE(isTransferPosition(16));
}

// ---------------------------------------------------------------- the run

class RecurringRunTest : public RecurringTest {
 protected:
  void SetUp() override {
    RecurringTest::SetUp();
    // The May files of cash and account 01 each start with a carry-over line of category 1.
    writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
    writeLinesCrLf("G012405.D20", {"0501繰越,1,5000"});
    // The balance files hold one number per account, with a space before a positive number and a
    // trailing space, as in " 29000 " and "-105000 ".
    writeLinesCrLf("Z00", {" 1000 "});
    writeLinesCrLf("Z01", {" 5000 "});
  }
  // Rent every month, a tax line for April only, a transfer from 01 into cash, and a transfer from
  // cash to card.
  const QStringList list = {
      "01,銀行,毎月,25,家賃,05,80000",
      "00,現金,04,10,税金,06,3000",
      "01,銀行,毎月,27,引出,15,30000,00,現金",
      "00,現金,毎月,05,預入,15,2000,02,カード",
  };
};

TEST_F(RecurringRunTest, ARunWritesTheDueEntriesAndASecondRunWritesNothing) {
  const RunResult first = runMonth(book, list, "2024", "05");
  EXPECT_TRUE(first.refusal.isEmpty());
  // A line that is written ends in 処理中; a month other than the run's is reported by its month; the
  // summary is written lines over list lines, each padded to width two.
  EXPECT_EQ(first.report, QStringList({
                              "01,銀行,毎月,25,家賃,05,80000処理中",
                              "04月の処理はしない",
                              "01,銀行,毎月,27,引出,15,30000,00,現金処理中",
                              "00,現金,毎月,05,預入,15,2000,02,カード処理中",
                              " 3/ 4",
                          }));
  EXPECT_EQ(first.written, 3);
  EXPECT_EQ(first.listLines, 4);
  EXPECT_TRUE(first.problems.empty()) << first.problems.text().toStdString();

  // The ledger line is month and day, product, category and amount; on the paying side of a
  // transfer, ">" and the partner's name follow the product.
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000", "0525家賃,05,80000", "0527引出>現金,15,30000"}));
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0527引出<銀行,16,30000", "0505預入>カード,15,2000"}));
  // Card had no May file, so one is created with a carry-over of " 0" before the incoming
  // transfer.
  EXPECT_EQ(bytesOf("G022405.D20"), crlf({"0501繰越,1, 0", "0505預入<現金,16,2000"}));
  // Cash is 1000 + 30000 from the bank - 2000 to the card = 29000.
  EXPECT_EQ(bytesOf("Z00"), crlf({" 29000 "}));
  // The bank is 5000 - 80000 rent - 30000 transfer = -105000.
  EXPECT_EQ(bytesOf("Z01"), crlf({"-105000 "}));
  EXPECT_EQ(bytesOf("Z02"), crlf({" 2000 "}));

  const auto after = snapshot();
  // Each listed line is found in its month file, so it is reported as 処理済, the summary is 0/4 and
  // no byte changes.
  const RunResult second = runMonth(book, list, "2024", "05");
  EXPECT_EQ(second.report, QStringList({
                               "01,銀行,毎月,25,家賃,05,80000処理済",
                               "04月の処理はしない",
                               "01,銀行,毎月,27,引出,15,30000,00,現金処理済",
                               "00,現金,毎月,05,預入,15,2000,02,カード処理済",
                               " 0/ 4",
                           }));
  EXPECT_EQ(second.written, 0);
  EXPECT_EQ(snapshot(), after);
}

TEST_F(RecurringRunTest, AnEntryOfItsOwnMonthIsWrittenThatMonthOnly) {
  const RunResult r = runMonth(book, {"00,現金,04,10,税金,06,3000"}, "2024", "04");
  // （新規） marks a run that had to create the month file.
  EXPECT_EQ(r.report, QStringList({"00,現金,04,10,税金,06,3000処理中（新規）", " 1/ 1"}));
  // No earlier cash file exists, so April starts from a carry-over of 0: 0 - 3000 leaves -3000.
  EXPECT_EQ(bytesOf("G002404.D20"), crlf({"0401繰越,1, 0", "0410税金,06,3000"}));
  // May starts from April's balance now.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,-3000"}));
  // The cash balance follows the latest month: May's carry-over of -3000 with no other lines.
  EXPECT_EQ(bytesOf("Z00"), crlf({"-3000 "}));
}

TEST_F(RecurringRunTest, AMonthWithoutAFileStartsFromTheBalanceBroughtForward) {
  // Account 01 has March and May, no April; account 02 has only March.
  writeLinesCrLf("G012403.D20", {"0301繰越,1,5000", "0310給料,1,1000"});
  writeLinesCrLf("G012405.D20", {"0501繰越,1,6000", "0502米,2,100"});
  writeLinesCrLf("Z01", {" 5900 "});
  writeLinesCrLf("G022403.D20", {"0301繰越,1,700"});
  // The first entry creates April's file, so it is new; the second finds that file already there,
  // so it is not.
  const RunResult r = runMonth(book, {"01,銀行,毎月,25,家賃,05,800", "01,銀行,毎月,26,移す,15,50,02,カード"}, "2024", "04");
  EXPECT_EQ(r.report, QStringList({"01,銀行,毎月,25,家賃,05,800処理中（新規）",
                                   "01,銀行,毎月,26,移す,15,50,02,カード処理中", " 2/ 2"}));
  EXPECT_TRUE(r.problems.empty()) << r.problems.text().toStdString();
  // April carries March forward: 5000 + 1000 income = 6000, then 6000 - 800 - 50 = 5150 goes into
  // May.
  EXPECT_EQ(bytesOf("G012404.D20"), crlf({"0401繰越,1, 6000", "0425家賃,05,800", "0426移す>カード,15,50"}));
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1, 5150", "0502米,2,100"}));
  // May is 5150 - 100 for rice = 5050.
  EXPECT_EQ(bytesOf("Z01"), crlf({" 5050 "}));
  // The card's April carries March's 700 and gains 50, giving 750.
  EXPECT_EQ(bytesOf("G022404.D20"), crlf({"0401繰越,1, 700", "0426移す<銀行,16,50"}));
  // The roll-forward gives the partner's May a file of its carry-over line.
  EXPECT_EQ(bytesOf("G022405.d20"), crlf({"0501繰越,1, 750"}));
  EXPECT_EQ(bytesOf("Z02"), crlf({" 750 "}));
}

TEST_F(RecurringRunTest, IdenticalLinesAndAHandEnteredLinePostOnce) {
  // The hand-entered transfer has a space before its amount and still counts as the listed entry.
  writeLinesCrLf("G012405.D20", {"0501繰越,1,5000", "0527引出>現金,15, 30000"});
  const QStringList twice = {"01,銀行,毎月,25,家賃,05,80000", "01,銀行,毎月,25,家賃,05,80000",
                             "01,銀行,毎月,27,引出,15,30000,00,現金"};
  const RunResult r = runMonth(book, twice, "2024", "05");
  // The second rent line finds the copy this run has just written, so only one of the three is
  // written.
  EXPECT_EQ(r.report, QStringList({"01,銀行,毎月,25,家賃,05,80000処理中", "01,銀行,毎月,25,家賃,05,80000処理済",
                                   "01,銀行,毎月,27,引出,15,30000,00,現金処理済", " 1/ 3"}));
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000", "0527引出>現金,15, 30000", "0525家賃,05,80000"}));
  // The partner's file is not searched and not written.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000"}));
}

// A line typed by hand that differs from the listed entry in its day, category, amount or
// product is another entry: the run still writes the listed one.
TEST_F(RecurringRunTest, AHandTypedLineThatDiffersInOneFieldDoesNotCountAsTheListedEntry) {
  // Each typed line differs from the listed rent line in one field: amount, day, category, then
  // product.
  for (const QString& typed : {QStringLiteral("0525家賃,05,75000"), QStringLiteral("0526家賃,05,80000"),
                               QStringLiteral("0525家賃,06,80000"), QStringLiteral("0525駐車場,05,80000")}) {
    SCOPED_TRACE(typed.toStdString());
    writeLinesCrLf("G012405.D20", {"0501繰越,1,5000", typed});
    const RunResult r = runMonth(book, {"01,銀行,毎月,25,家賃,05,80000"}, "2024", "05");
    EXPECT_EQ(r.report, QStringList({"01,銀行,毎月,25,家賃,05,80000処理中", " 1/ 1"}));
    EXPECT_EQ(r.written, 1);
    // The typed line stays and the listed line is appended after it.
    EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000", typed, "0525家賃,05,80000"}));
  }
}

TEST_F(RecurringRunTest, AnEmptyMonthFileTakesTheEntryAsNotNew) {
  // The file exists but is empty, so no carry-over line is added and the entry is not new.
  writeBytes("G012405.D20", QByteArray());
  const RunResult r = runMonth(book, {"01,銀行,毎月,25,家賃,05,800"}, "2024", "05");
  EXPECT_EQ(r.report, QStringList({"01,銀行,毎月,25,家賃,05,800処理中", " 1/ 1"}));
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0525家賃,05,800"}));
  // With no carry-over line the balance starts from 0: 0 - 800 = -800.
  EXPECT_EQ(bytesOf("Z01"), crlf({"-800 "}));
}

TEST_F(RecurringRunTest, AMonthFileWhoseLastLineLacksItsLineEndGetsOneBeforeTheEntry) {
  writeCp932("G012405.D20", "0501繰越,1,5000\r\n0502米,2,100");
  const RunResult r = runMonth(book, {"01,銀行,毎月,25,家賃,05,800"}, "2024", "05");
  EXPECT_EQ(r.report, QStringList({"01,銀行,毎月,25,家賃,05,800処理中", " 1/ 1"}));
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000", "0502米,2,100", "0525家賃,05,800"}));
  // 5000 - 100 - 800 = 4100.
  EXPECT_EQ(bytesOf("Z01"), crlf({" 4100 "}));
}

TEST_F(RecurringRunTest, AnEmptyListReportsOnlyTheSummary) {
  const RunResult r = runMonth(book, {}, "2024", "05");
  EXPECT_EQ(r.report, QStringList({" 0/ 0"}));
}

TEST_F(RecurringRunTest, RunMonthsThatAreNotAYearAndMonthOrLieAheadAreRefusedWithNothingWritten) {
  const auto before = snapshot();
  struct Case {
    QString year, month, refusal;
  };
  // Today is 2024-05-15, so June 2024 and any month of 2025 lie ahead; years must also fall in
  // 1990 to 2089.
  const Case cases[] = {
      {"2024", "06", "先の年月の処理はできません"},
      {"2025", "01", "先の年月の処理はできません"},
      {"24", "05", "年は4桁の数字で指定してください"},
      {"20245", "05", "年は4桁の数字で指定してください"},
      {" 2024", "05", "年は4桁の数字で指定してください"},
      {"２０２４", "05", "年は4桁の数字で指定してください"},
      {"20/4", "05", "年は4桁の数字で指定してください"},
      {"2024", "5", "月は01から12の2桁で指定してください"},
      {"2024", "00", "月は01から12の2桁で指定してください"},
      {"2024", "13", "月は01から12の2桁で指定してください"},
      {"2024", "/.", "月は01から12の2桁で指定してください"},
      {"1985", "05", "1985年の月は扱えません（1990年から2089年まで）"},
  };
  for (const Case& c : cases) {
    const RunResult r = runMonth(book, list, c.year, c.month);
    EXPECT_EQ(r.refusal, c.refusal) << c.year.toStdString() << "/" << c.month.toStdString();
    EXPECT_TRUE(r.report.isEmpty());
    EXPECT_EQ(r.written, 0);
  }
  // No refusal writes anything.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RecurringRunTest, ThisMonthAndAMonthOfAnEarlierYearAreAllowed) {
  EXPECT_TRUE(runMonth(book, {}, "2024", "05").refusal.isEmpty());
  // The current month and 1999-12 are both allowed.
  EXPECT_TRUE(runMonth(book, {}, "1999", "12").refusal.isEmpty());
}

TEST_F(RecurringRunTest, ListLinesThatAreNotOfTheirFormAreReportedAndTheRunGoesOn) {
  // Each line except the last breaks one rule, and the report gives the first rule that line
  // breaks.
  const QStringList items = {
      "01,銀行,毎月,25,家賃",
      "",
      "1,銀行,毎月,25,家賃,05,800",
      "../,銀行,毎月,25,家賃,05,800",
      "01,銀行,5,25,家賃,05,800",
      "01,銀行,毎月,5,家賃,05,800",
      "01,銀行,毎月,25,家賃,5,800",
      "01,銀行,毎月,25,家賃,15,800",
      "01,銀行,毎月,25,家賃,15,800,2,カード",
      "01,銀行,毎月,25,前月繰越,05,800",
      "01,銀行,毎月,25,家賃,05,\"800",
      "00,現金,毎月,10,米,02,3000",
  };
  const auto before = fileNames();
  const RunResult r = runMonth(book, items, "2024", "05");
  // The summary still counts all twelve lines, the bad ones included.
  EXPECT_EQ(r.report, QStringList({
                          "01,銀行,毎月,25,家賃処理できません：項目が足りません",
                          "処理できません：項目が足りません",
                          "1,銀行,毎月,25,家賃,05,800処理できません：口座番号が2桁の数字ではありません",
                          "../,銀行,毎月,25,家賃,05,800処理できません：口座番号が2桁の数字ではありません",
                          "01,銀行,5,25,家賃,05,800処理できません：月は「毎月」か01から12の2桁で指定してください",
                          "01,銀行,毎月,5,家賃,05,800処理できません：日は01から31の2桁で指定してください",
                          "01,銀行,毎月,25,家賃,5,800処理できません：項目番号が2桁の数字ではありません",
                          "01,銀行,毎月,25,家賃,15,800処理できません：口座間移動の相手口座がありません",
                          "01,銀行,毎月,25,家賃,15,800,2,カード処理できません：相手口座の番号が2桁の数字ではありません",
                          "01,銀行,毎月,25,前月繰越,05,800処理できません：品目に「繰越」は使えません（繰越行と見なされます）",
                          "01,銀行,毎月,25,家賃,05,\"800処理できません：金額を「\"」で始めることはできません",
                          "00,現金,毎月,10,米,02,3000処理中",
                          " 1/ 12",
                      }));
  // Bad lines create no file.
  EXPECT_EQ(fileNames(), before);
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000"}));
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0510米,02,3000"}));
}

// The run is one action: when a month file cannot be written, every line of the run is taken
// back (the transfer leaves no half, the lines before the failure do not stay either).
TEST_F(RecurringRunTest, AMonthFileThatCannotBeWrittenTakesTheWholeRunBack) {
  const auto before = snapshot();
  // Only the rename of the cash May file fails, compared without case; the bank's file and the
  // rent line are written in the same run.
  ledger::setFaultHook([](ledger::WriteStep step, const QString& file) {
    return !(step == ledger::WriteStep::Rename && file.compare("G002405.D20", Qt::CaseInsensitive) == 0);
  });
  const RunResult r = runMonth(book, {"01,銀行,毎月,27,引出,15,30000,00,現金", "00,現金,毎月,10,米,02,3000",
                                "01,銀行,毎月,25,家賃,05,800"},
                               "2024", "05");
  ledger::setFaultHook(nullptr);
  // Every line, including those whose own files could be written, is reported as not written.
  EXPECT_EQ(r.report, QStringList({"01,銀行,毎月,27,引出,15,30000,00,現金書き込めませんでした",
                                   "00,現金,毎月,10,米,02,3000書き込めませんでした",
                                   "01,銀行,毎月,25,家賃,05,800書き込めませんでした", " 0/ 3"}));
  EXPECT_EQ(r.written, 0);
  ASSERT_FALSE(r.problems.empty());
  EXPECT_TRUE(r.problems.messages.first().contains("G002405.D20")) << r.problems.text().toStdString();
  // All files are back to their bytes from before the run.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RecurringRunTest, AMonthFileThatDoesNotReadIsNotWrittenAndNamed) {
  // The second line has no amount, so the bank's May file does not read as a ledger.
  writeLinesCrLf("G012405.D20", {"0501繰越,1,5000", "0503米,2"});
  const auto before = snapshot();
  const RunResult r = runMonth(book, {"01,銀行,毎月,25,家賃,05,800"}, "2024", "05");
  ASSERT_EQ(r.report.size(), 2);
  EXPECT_TRUE(r.report[0].startsWith("01,銀行,毎月,25,家賃,05,800処理できません：")) << r.report[0].toStdString();
  // The report names the month file that could not be read.
  EXPECT_TRUE(r.report[0].contains("G012405")) << r.report[0].toStdString();
  EXPECT_EQ(r.report[1], " 0/ 1");
  EXPECT_FALSE(r.problems.empty());
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RecurringRunTest, LedgerLinesOfATransferInMirrorTheMainWindowsPair) {
  ListEntry e;
  // An empty string means the line parsed.
  ASSERT_TRUE(parseListLine("02,カード,毎月,03,戻し,16,500,01,銀行", &e).isEmpty());
  // For a transfer in (16), the account's line marks the partner with "<" and the partner's line,
  // with category 15, marks the account with ">".
  EXPECT_EQ(accountLedgerLine(e, ym("24", "05")), "0503戻し<銀行,16,500");
  EXPECT_EQ(partnerLedgerLine(e, ym("24", "05")), "0503戻し>カード,15,500");
}

}  // namespace
