// The command line on a small generated book: check and its planted faults, repair, export to
// hledger and CSV, add against the main window's entry, and the usage errors.
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/app.h"
#include "common/testsupport.h"
#include "ledger/newentry.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/problems.h"
#include "recurring/recurring_logic.h"
#include "report/report_logic.h"

// Readable failure output for texts.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Joins the entries with " | " so that a failed comparison of two lists prints them side by side
// on one line.
void PrintTo(const QStringList& l, std::ostream* os) { *os << "[" << l.join(" | ").toStdString() << "]"; }

namespace {

using Files = QMap<QString, QByteArray>;

// The CP932 bytes of lines, each followed by CR LF.
QByteArray cp932Lines(const QStringList& lines) {
  QByteArray bytes;
  // Every line, the last included, ends in CR LF: {"a", "b"} becomes "a\r\nb\r\n", then
  // CP932-encoded into bytes.
  ledger::encodeCp932(lines.join("\r\n") + "\r\n", &bytes);
  return bytes;
}

// A small book on 2024-05-15: cash and one bank account ("銀行") over March to May 2024, with a
// transfer of 3000 from the bank to cash in March. Closing balances: cash 2900, bank 22000.
Files smallBook() {
  // Month files are G plus the two-digit account (00 cash, 01 bank) plus yyMM. Cash runs 1000 −
  // 200 + 3000 = 3800 into April, 3800 − 800 = 3000 into May, and 3000 − 100 = 2900, the figure in
  // Z00. The bank runs 5000 − 3000 + 20000 = 22000 through April and May, the figure in Z01. The
  // ten files here are the "10 ファイル" that check reports.
  auto f = [](const QStringList& lines) { return cp932Lines(lines); };
  Files b;
  b["口座名.dat"] = f({"銀行"});
  b["menuna.dat"] = f(sixteenLineMenu());
  // The transfer is a pair: category 16 on the cash side, naming 銀行, and category 15 on the bank
  // side, naming 現金, both for 3000 on 03/10.
  b["G002403.d20"] = f({"0301繰越,1,1000", "0305パン,2, 200", "0310引出<銀行,16, 3000"});
  b["G012403.d20"] = f({"0301繰越,1,5000", "0310引出>現金,15, 3000", "0325給料,1, 20000"});
  b["G002404.d20"] = f({"0401繰越,1, 3800", "0402米,2, 800"});
  b["G012404.d20"] = f({"0401繰越,1, 22000"});
  b["G002405.d20"] = f({"0501繰越,1, 3000", "0503パン,2, 100"});
  b["G012405.d20"] = f({"0501繰越,1, 22000"});
  b["Z00"] = f({" 2900 "});
  b["Z01"] = f({" 22000 "});
  return b;
}

}  // namespace

// Every test runs with today fixed at 2024-05-15, so May 2024 is "this month" and June is refused
// as a future month.
class CliTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setToday(2024, 5, 15);
  }

  void writeBook(const Files& files) { writeInto(book, files); }
  // Writes each named file into the book's folder, replacing what is there. A short write fails
  // the test.
  static void writeInto(const ledger::Book& b, const Files& files) {
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
      QFile f(b.filePath(it.key()));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(it.value()), it.value().size());
    }
  }

  Files snapshot() const { return snapshotOf(book); }
  static Files snapshotOf(const ledger::Book& b) {
    Files all;
    // Only the plain files directly in the book's folder are listed. Subfolders such as .quilmo,
    // and the books made inside the folder, are not part of a snapshot. A file that cannot be
    // opened is kept as empty bytes.
    for (const QString& n : QDir(b.folder()).entryList(QDir::Files)) {
      QFile f(b.filePath(n));
      all[n] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return all;
  }

  // Runs the command line on the test's book (unless the arguments name a folder); its output
  // is kept in out and err (UTF-8 decoded).
  int run(const QStringList& args) {
    cli::Output o;
    // Only the exact words "-d" and "--data-dir" count. When neither is present, -d with the
    // test's folder is put in front of the arguments.
    const bool namesFolder = args.contains("-d") || args.contains("--data-dir");
    const int code = cli::run(namesFolder ? args : QStringList{"-d", book.folder()} + args, o);
    // The raw bytes are kept as well as the decoded text, for checks on encoding: the CSV
    // byte-order mark, or CP932 report output.
    outBytes = o.out;
    out = QString::fromUtf8(o.out);
    err = QString::fromUtf8(o.err);
    return code;
  }

  QByteArray outBytes;
  QString out;
  QString err;
};

TEST_F(CliTest, CheckIsCleanOnAConsistentBook) {
  writeBook(smallBook());
  EXPECT_EQ(run({"check"}), 0);
  // The summary counts the ten files of smallBook.
  EXPECT_EQ(out, "問題はありません（10 ファイルを調べました）\n");
  EXPECT_EQ(err, "");
}

// A copy that a file-sync tool left beside a month file is named with what to do, and its lines
// (here a carry-over that matches nothing) are not read as the book's.
TEST_F(CliTest, CheckNamesSyncConflictCopiesAndDoesNotReadThem) {
  Files files = smallBook();
  // The copy sits beside the May cash file, and its carry-over of 123456 would break the chain if
  // it were read. The expected output below has only this one finding, and the count of files
  // stays 10.
  files.insert("G002405.sync-conflict-20240512-101500-ABCDEFG.d20", cp932Lines({"0501繰越,1,123456", "0502x,3,"}));
  writeBook(files);
  EXPECT_EQ(run({"check"}), 1);
  EXPECT_EQ(out,
            "G002405.sync-conflict-20240512-101500-ABCDEFG.d20: ファイル同期ツールが作った競合コピーです（帳簿のデータとしては読みません）。"
            "元のファイルと見比べて残したい行を入力し直し、このファイルは削除するか帳簿のフォルダーの外へ移してください\n"
            "問題 1 件（10 ファイルを調べました）\n");
}

// One planted fault. name is the test's suffix. changes replace or add files over smallBook.
// findings are the expected lines, in the order check prints them. filesChecked is the count in
// the summary: 11 when the change adds a file smallBook lacks.
struct PlantedFault {
  const char* name;
  Files changes;
  QStringList findings;
  int filesChecked = 10;
};

class CheckFaultTest : public CliTest, public ::testing::WithParamInterface<PlantedFault> {};

TEST_P(CheckFaultTest, FindsThePlantedFaultWithItsFileAndLine) {
  Files files = smallBook();
  // Entries in changes overwrite the file of the same name or add a new one.
  for (auto it = GetParam().changes.cbegin(); it != GetParam().changes.cend(); ++it) files[it.key()] = it.value();
  writeBook(files);
  const Files before = snapshot();

  EXPECT_EQ(run({"check"}), 1);
  const QStringList expected = GetParam().findings;
  // The whole output is compared, not just a part of it. For two findings it is both lines, then
  // "問題 2 件（10 ファイルを調べました）".
  EXPECT_EQ(out, expected.join("\n") + QStringLiteral("\n問題 %1 件（%2 ファイルを調べました）\n")
                                            .arg(expected.size())
                                            .arg(GetParam().filesChecked));
  // The snapshot taken before check is compared after it, so any file check wrote or changed fails
  // here.
  EXPECT_EQ(snapshot(), before) << "check must not write";
}

// WrongCarryOver gives two findings from one change: April's carry of 3700 misses March's close of
// 3800, and May's 3000 then misses April's new close of 3700 − 800 = 2900. LoneTransferLine drops
// the bank's side and raises its later carries and Z01 to 5000 + 20000 = 25000, so only the
// missing partner is found. TransferPartnerWithAnotherAmount keeps the bank's total at 5000 − 300
// + 17300 = 22000, so only the amount differs, and each side reports its partner missing.
INSTANTIATE_TEST_SUITE_P(
    Faults, CheckFaultTest,
    ::testing::Values(
        PlantedFault{"WrongCarryOver",
                     {{"G002404.d20", cp932Lines({"0401繰越,1, 3700", "0402米,2, 800"})}},
                     {"G002404.d20:1: 繰越額 3700 が前の月 G002403.d20 の月末残高 3800 と合いません",
                      "G002405.d20:1: 繰越額 3000 が前の月 G002404.d20 の月末残高 2900 と合いません"}},
        PlantedFault{"StaleBalanceFile",
                     {{"Z01", cp932Lines({" 21000 "})}},
                     {"Z01:1: 残高 21000 が最新の月 G012405.d20 の月末残高 22000 と合いません"}},
        PlantedFault{"LoneTransferLine",
                     {{"G012403.d20", cp932Lines({"0301繰越,1,5000", "0325給料,1, 20000"})},
                      {"G012404.d20", cp932Lines({"0401繰越,1, 25000"})},
                      {"G012405.d20", cp932Lines({"0501繰越,1, 25000"})},
                      {"Z01", cp932Lines({" 25000 "})}},
                     {"G002403.d20:3: 口座間移動の相手の行が G012403.d20 にありません"}},
        PlantedFault{"TransferPartnerWithAnotherAmount",
                     {{"G012403.d20", cp932Lines({"0301繰越,1,5000", "0310引出>現金,15, 300", "0325給料,1, 17300"})}},
                     {"G002403.d20:3: 口座間移動の相手の行が G012403.d20 にありません",
                      "G012403.d20:2: 口座間移動の相手の行が G002403.d20 にありません"}},
        PlantedFault{"TornLine",
                     {{"G002404.d20", cp932Lines({"0401繰越,1, 3800", "0402米,ケーキ,2, 800"})}},
                     {"G002404.d20:2: 項目が3つではありません（4個）。品目の「,」などで行が崩れています"}},
        PlantedFault{"NonCp932Byte",
                     {{"G012404.d20", cp932Lines({"0401繰越,1, 22000"}) + QByteArray("0415\x81\x20,2, 0\r\n")}},
                     {"G012404.d20:2: Shift-JIS(CP932)として読めないバイトがあります"}},
        PlantedFault{"MissingCarryOverLine",
                     {{"G012405.d20", cp932Lines({"0502給料,1, 0"})},
                      {"Z01", cp932Lines({" 0 "})}},
                     {"G012405.d20: 繰越行がありません（前の月 G012404.d20 の月末残高 22000）"}},
        PlantedFault{"RecurringLineTheRunCannotProcess",
                     {{"ikaktu.txt", cp932Lines({"00,現金,毎月,25,家賃,04, 50000", "01,銀行,13,01,会費,12, 100"})}},
                     {"ikaktu.txt:2: 毎月の処理ができません：月は「毎月」か01から12の2桁で指定してください"},
                     11},
        PlantedFault{"MenuLineWithoutComma",
                     {{"menuna.dat", [] {
                         QStringList m = sixteenLineMenu();
                         // Index 4 is the fifth line of the menu, the line the finding names as
                         // "menuna.dat:5".
                         m[4] = "支出Ｅ";
                         return cp932Lines(m);
                       }()}},
                     {"menuna.dat:5: 5行目に「,」がありません。項目名の後に「,」を付けてください（品名がなくても必要です）"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, RepairMendsTheCarryOverChainAndNothingElse) {
  Files files = smallBook();
  // April's carry is 3700 where March closes at 3800.
  files["G002404.d20"] = crlf({"0401繰越,1, 3700", "0402米,2, 800"});
  writeBook(files);

  EXPECT_EQ(run({"check", "--repair"}), 0);
  EXPECT_EQ(out,
            "G002404.d20: 繰越処理で書き直しました\n"
            "file.tmp: 繰越処理で書き直しました\n"
            "問題はありません（10 ファイルを調べました）\n");
  Files expected = smallBook();
  // After the repair April's carry is back to 3800. May's carry of 3000 already equals April's
  // corrected close (3800 − 800), so May keeps its bytes.
  expected["file.tmp"] = smallBook()["G002405.d20"];
  EXPECT_EQ(snapshot(), expected);
}

TEST_F(CliTest, RepairLeavesWhatTheRollForwardCannotMend) {
  Files files = smallBook();
  files["G012403.d20"] = crlf({"0301繰越,1,5000", "0325給料,1, 20000"});
  files["G012404.d20"] = crlf({"0401繰越,1, 25000"});
  files["G012405.d20"] = crlf({"0501繰越,1, 25000"});
  files["Z01"] = crlf({" 25000 "});
  files["G002404.d20"] = crlf({"0401繰越,1, 3800", "0402米,ケーキ,2, 800"});
  writeBook(files);
  const Files before = snapshot();

  // Exit 1: two findings remain that the carry-over repair cannot mend. The snapshot check below
  // shows that nothing was written.
  EXPECT_EQ(run({"check", "--repair"}), 1);
  EXPECT_EQ(out,
            "G002404.d20:2: 項目が3つではありません（4個）。品目の「,」などで行が崩れています\n"
            "G002403.d20:3: 口座間移動の相手の行が G012403.d20 にありません\n"
            "問題 2 件（10 ファイルを調べました）。残りは繰越処理では直せません\n");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CliTest, RepairCarriesOverIntoAMonthWithoutItsCarryOverLine) {
  Files files = smallBook();
  // May's bank file has no carry line. Z01 holds 0, which agrees with that month as it stands, so
  // the only fault is the missing carry line.
  files["G012405.d20"] = crlf({"0502給料,1, 0"});
  files["Z01"] = crlf({" 0 "});
  writeBook(files);

  EXPECT_EQ(run({"check", "--repair"}), 0);
  EXPECT_EQ(out,
            "G012405.d20: 繰越処理で書き直しました\n"
            "Z01: 繰越処理で書き直しました\n"
            "file.tmp: 繰越処理で書き直しました\n"
            "問題はありません（10 ファイルを調べました）\n");
  // The repaired carry-over line is added after the month's existing line, not before it. Z01
  // becomes 22000 + 0 = 22000.
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0502給料,1, 0", "0501繰越,1, 22000"}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 22000 "}));
}

TEST_F(CliTest, ExportsOneTransactionPerEntryAndATransferPairAsOne) {
  writeBook(smallBook());
  EXPECT_EQ(run({"export", "--format", "hledger", "--from", "2024-03", "--to", "2024-03"}), 0);
  // Each account's lines come in turn, cash first. A carry-over becomes an opening balance against
  // equity. The transfer pair appears once, in the bank's part, as its 引出>現金 line; the cash side's
  // 引出<銀行 line adds no second transaction.
  EXPECT_EQ(out,
            "; QUILMO の家計簿から書き出した仕訳帳\n\n"
            "2024-03-01 開始残高\n    assets:現金  1000\n    equity:開始残高\n\n"
            "2024-03-05 パン\n    expenses:食費  200\n    assets:現金\n\n"
            "2024-03-01 開始残高\n    assets:銀行  5000\n    equity:開始残高\n\n"
            "2024-03-10 引出 >現金\n    assets:現金  3000\n    assets:銀行\n\n"
            "2024-03-25 給料\n    assets:銀行  20000\n    income:給料\n\n");
}

namespace {

// hledger's balances of the journal: account -> amount text.
QMap<QString, QString> hledgerBalances(const QString& journal, const QString& query) {
  QTemporaryFile file;
  // hledger is given a temporary file ending in .journal. If the file cannot be opened, the result
  // is an empty map, and the comparison fails.
  file.setFileTemplate(QDir::tempPath() + "/quilmo-export-XXXXXX.journal");
  if (!file.open()) return {};
  file.write(journal.toUtf8());
  file.close();
  QProcess p;
  // bal with -N (no total row), --flat and -O csv prints one row per account, under a header row,
  // which is skipped below.
  p.start("hledger", {"-f", file.fileName(), "bal", query, "-N", "--flat", "-O", "csv"});
  // A run that does not end within 60 seconds is not waited for any longer.
  p.waitForFinished(60000);
  QMap<QString, QString> balances;
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  for (const QString& line : lines.mid(1)) {
    QStringList f = line.split(',');
    for (QString& s : f) s = s.remove('"').trimmed();
    // Quotes and spaces are stripped, and only rows of exactly two fields, account and amount, are
    // kept.
    if (f.size() == 2) balances[f[0]] = f[1];
  }
  // A failing hledger run leaves its standard error under the key "error", so the map comparison
  // shows hledger's message.
  if (p.exitCode() != 0) balances["error"] = QString::fromUtf8(p.readAllStandardError());
  return balances;
}

}  // namespace

TEST_F(CliTest, HledgerBalancesOfTheExportEqualTheBook) {
  if (QStandardPaths::findExecutable("hledger").isEmpty())
    GTEST_SKIP() << "hledger is not installed (bash scripts/install-deps.sh installs it); the export is not checked";
  Files files = smallBook();
  // A month whose carry-over does not follow from the month before: the balance is still the book's.
  files["G012405.d20"] = crlf({"0501繰越,1, 21000"});
  files["Z01"] = crlf({" 21000 "});
  writeBook(files);

  ASSERT_EQ(run({"export", "--format", "hledger"}), 0);
  const QMap<QString, QString> whole{{"assets:現金", "2900"}, {"assets:銀行", "21000"}};
  EXPECT_EQ(hledgerBalances(out, "assets"), whole);
  // 食費 is 200 + 800 + 100 = 1100 across March to May.
  const QMap<QString, QString> spending{{"expenses:食費", "1100"}};
  EXPECT_EQ(hledgerBalances(out, "expenses"), spending);

  ASSERT_EQ(run({"export", "--format", "hledger", "--from", "2024-04", "--to", "2024-04"}), 0);
  // For April alone, cash is 3800 − 800 = 3000 and the bank is 22000.
  const QMap<QString, QString> april{{"assets:現金", "3000"}, {"assets:銀行", "22000"}};
  EXPECT_EQ(hledgerBalances(out, "assets"), april);
}

// A two-year book of cash whose month in the middle cannot be read: the export says so, and the
// months after it carry on from the balance of the book, not from a second opening balance.
TEST_F(CliTest, HledgerBalancesEqualTheBalanceFileWhenAMiddleMonthCannotBeRead) {
  if (QStandardPaths::findExecutable("hledger").isEmpty())
    GTEST_SKIP() << "hledger is not installed (bash scripts/install-deps.sh installs it); the export is not checked";
  Files files = smallBook();
  for (auto it = files.begin(); it != files.end();)
    it = it.key().startsWith("G0") ? files.erase(it) : std::next(it);
  long long balance = 1000;
  QDate month(2022, 6, 1);
  // Twenty-four months from 2022-06 to 2024-05. Each one gains 30000 − 1000 = 29000, so the
  // balance ends at 1000 + 24 × 29000 = 697000. That is Z00, the total hledger must give even
  // though the month 2023-05 is left out.
  for (int k = 0; k < 24; ++k, month = month.addMonths(1)) {
    const QString mm = month.toString("MM");
    const QString name = "G00" + month.toString("yyMM") + ".d20";
    files[name] = crlf({mm + "01繰越,1, " + QString::number(balance), mm + "03パン,2, 1000", mm + "25給料,1, 30000"});
    balance += 29000;
    if (month == QDate(2023, 5, 1)) files[name] = QByteArray("0501\xFF\xFF,1, 1\r\n");  // not CP932
  }
  files["Z00"] = crlf({" " + QString::number(balance) + " "});
  files.remove("Z01");
  writeBook(files);

  ASSERT_EQ(run({"export", "--format", "hledger"}), 0);
  EXPECT_TRUE(out.contains("; G002305.d20 は読めないため書き出していません")) << out.toStdString();
  const QMap<QString, QString> whole{{"assets:現金", QString::number(balance)}};
  EXPECT_EQ(hledgerBalances(out, "assets"), whole);
}

namespace {

// Reads RFC 4180 CSV text back into rows of fields.
QList<QStringList> parseCsv(const QString& text) {
  QList<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  // A small state machine. quoted is true between an opening and a closing quote. Commas and line
  // ends inside quotes are kept as text.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // A doubled quote inside a quoted field is one literal quote: "パン""大""" reads as パン"大".
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.append(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.append(field);
      rows.append(row);
      row.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  // Text that does not end in CR LF still yields its last row. After a final CR LF, nothing is
  // left, and no empty row is added.
  if (!field.isEmpty() || !row.isEmpty()) rows.append(row << field);
  return rows;
}

}  // namespace

TEST_F(CliTest, CsvParsesBackIntoTheBooksLines) {
  Files files = smallBook();
  // The product has quote characters, to check that the CSV quoting round-trips through parseCsv.
  files["G002405.d20"] = crlf({"0501繰越,1, 3000", "0503パン\"大\",2, 100"});
  writeBook(files);

  ASSERT_EQ(run({"export", "--format", "csv", "--from", "2024-04"}), 0);
  // The output begins with the UTF-8 byte-order mark, which is dropped before parsing below.
  ASSERT_TRUE(outBytes.startsWith("\xEF\xBB\xBF"));
  // With --from 2024-04 and no --to, each account gets a carry-over row only for its first month
  // in the range. May's carry lines (3000 cash, 22000 bank) do not appear. Spending is negative,
  // and accounts come cash first.
  const QList<QStringList> expected{
      {"date", "account", "category", "product", "amount"},
      {"2024-04-01", "現金", "繰越", "繰越", "3800"},
      {"2024-04-02", "現金", "食費", "米", "-800"},
      {"2024-05-03", "現金", "食費", "パン\"大\"", "-100"},
      {"2024-04-01", "銀行", "繰越", "繰越", "22000"},
  };
  EXPECT_EQ(parseCsv(QString::fromUtf8(outBytes.mid(3))), expected);
}

struct AddCase {
  const char* name;
  QStringList args;
  ledger::NewEntry entry;
};

class AddTest : public CliTest, public ::testing::WithParamInterface<AddCase> {};

// The command line and the main window's entry, each on its own copy of the book, leave the
// same bytes in every file.
TEST_P(AddTest, WritesTheSameBytesAsTheWindowsEntry) {
  // Two books side by side in the test's folder.
  const ledger::Book byCli = ledger::Book::at(path("cli"));
  const ledger::Book byWindow = ledger::Book::at(path("window"));
  for (const ledger::Book& b : {byCli, byWindow}) {
    ASSERT_TRUE(QDir(book.folder()).mkdir(b.name()));
    writeInto(b, smallBook());
  }
  EXPECT_EQ(run(QStringList{"-d", byCli.folder(), "add"} + GetParam().args), 0) << err.toStdString();

  ledger::Problems problems;
  // The window's path writes through recordEntry with a NewEntry. The command line must leave
  // exactly the same files, and must write something, as the check against smallBook shows.
  EXPECT_EQ(ledger::recordEntry(byWindow, GetParam().entry, problems).outcome, ledger::EntryResult::Outcome::Recorded);
  EXPECT_EQ(snapshotOf(byCli), snapshotOf(byWindow));
  EXPECT_NE(snapshotOf(byCli), smallBook());
}

namespace {
// Builds the NewEntry as the window's fields would hold it. Year and month are two-digit texts.
// The category is its number as text. The amount is the window's text, for example " 350" with a
// leading space for a positive sum. A partner of −1 means no transfer.
ledger::NewEntry windowEntry(QString yy, QString mm, QString dd, QString product, QString category, QString amount,
                            int account, QString accountName, int partner = -1, QString partnerName = {}) {
  ledger::NewEntry e;
  e.month = ledger::YearMonth::fromTexts(yy, mm);
  e.day = dd;
  e.product = product;
  e.category = category;
  e.amount = amount;
  e.account = account;
  e.accountName = accountName;
  e.partner = partner;
  e.partnerName = partnerName;
  return e;
}
}  // namespace

// The command line takes a category by name or number: 食費 is "2" and 移動出 is "15". It evaluates
// "100*3+50" to 350, which the window writes as " 350". A negative amount, −20, has no leading
// space. The dates reach back to March and February: 2024-02-29 opens a month file that smallBook
// lacks.
INSTANTIATE_TEST_SUITE_P(
    Entries, AddTest,
    ::testing::Values(
        AddCase{"SpendingThisMonth",
                {"--account", "現金", "--date", "2024-05-05", "--category", "食費", "--product", "パン", "--amount", "100*3+50"},
                windowEntry("24", "05", "05", "パン", "2", " 350", 0, "現金")},
        AddCase{"IncomeTwoMonthsBackRollsForward",
                {"--account", "銀行", "--date", "2024-03-28", "--category", "1", "--product", "賞与", "--amount", "5000"},
                windowEntry("24", "03", "28", "賞与", "1", " 5000", 1, "銀行")},
        AddCase{"TransferOut",
                {"--account", "現金", "--date", "2024-04-10", "--category", "移動出", "--product", "預入", "--amount", "1000", "--to", "銀行"},
                windowEntry("24", "04", "10", "預入", "15", " 1000", 0, "現金", 1, "銀行")},
        AddCase{"TransferIn",
                {"--account", "現金", "--date", "2024-05-01", "--category", "16", "--product", "引出", "--amount", "-20", "--to", "銀行"},
                windowEntry("24", "05", "01", "引出", "16", "-20", 0, "現金", 1, "銀行")},
        AddCase{"NewMonthFileStartsWithTheBalanceBroughtForward",
                {"--account", "銀行", "--date", "2024-02-29", "--category", "食費", "--product", "米", "--amount", "10"},
                windowEntry("24", "02", "29", "米", "2", " 10", 1, "銀行")}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
  const char* name;
  QStringList args;
  QString message;
};

class AddRefusalTest : public CliTest, public ::testing::WithParamInterface<Refusal> {};

// A refusal exits 1, prints only the message on standard error, and leaves every file as it was.
TEST_P(AddRefusalTest, RefusesWithTheMessageAndWritesNothing) {
  writeBook(smallBook());
  const Files before = snapshot();
  EXPECT_EQ(run(QStringList{"add"} + GetParam().args), 1);
  EXPECT_EQ(err, GetParam().message + "\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(snapshot(), before);
}

// FutureMonth is June, after today's month of May 2024. The amount limit is twenty terms, and
// twenty-one 1s are refused. TransferWithoutPartner prints two messages, one per line.
INSTANTIATE_TEST_SUITE_P(
    Refusals, AddRefusalTest,
    ::testing::Values(
        Refusal{"FutureMonth",
                {"--account", "現金", "--date", "2024-06-01", "--category", "食費", "--product", "パン", "--amount", "1"},
                "入力は、今月か前の月の分のみです"},
        Refusal{"UnknownAccount",
                {"--account", "財布", "--date", "2024-05-01", "--category", "食費", "--product", "パン", "--amount", "1"},
                "口座「財布」がありません（口座名.dat）"},
        Refusal{"UnknownCategory",
                {"--account", "現金", "--date", "2024-05-01", "--category", "外食", "--product", "パン", "--amount", "1"},
                "項目「外食」がありません（menuna.dat）"},
        Refusal{"DayTheMonthDoesNotHave",
                {"--account", "現金", "--date", "2024-02-30", "--category", "食費", "--product", "パン", "--amount", "1"},
                "日付「2024-02-30」は YYYY-MM-DD の形の正しい日付ではありません"},
        Refusal{"EmptyProduct",
                {"--account", "現金", "--date", "2024-05-01", "--category", "食費", "--product", "", "--amount", "1"},
                "未入力項目あり"},
        Refusal{"ProductWithAComma",
                {"--account", "現金", "--date", "2024-05-01", "--category", "食費", "--product", "パン,大", "--amount", "1"},
                "品目に「,」（カンマ）は使えません"},
        Refusal{"TransferWithoutPartner",
                {"--account", "現金", "--date", "2024-05-01", "--category", "15", "--product", "預入", "--amount", "1"},
                "未入力項目あり\n口座間移動には --to で相手の口座を指定してください"},
        Refusal{"PartnerForAnOrdinaryEntry",
                {"--account", "現金", "--date", "2024-05-01", "--category", "食費", "--product", "パン", "--amount", "1", "--to", "銀行"},
                "--to は口座間移動（項目15・16）にだけ使えます"},
        Refusal{"AmountOfTooManyTerms",
                {"--account", "現金", "--date", "2024-05-01", "--category", "食費", "--product", "パン", "--amount",
                 "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1"},
                "金額の式が長すぎます（足し引きする項は20個まで）"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case must exit 2, with exactly this standard error and nothing on standard output. The
// first case names its own folder, so run adds none.
TEST_F(CliTest, UsageErrorsAndAMissingFolderExitWithTwo) {
  struct Case {
    QStringList args;
    QString err;
  };
  const QList<Case> cases{
      {{"-d", "nowhere", "check"}, "データフォルダー「nowhere」がありません\n"},
      {{"frobnicate"}, "知らないコマンドです: frobnicate（quilmo-cli --help）\n"},
      {{"check", "--bogus"}, "知らないオプションです: --bogus\nquilmo-cli --help で使い方を示します\n"},
      {{"export", "--format", "xml"}, "--format は hledger か csv で指定してください\n"},
      {{"export", "--format", "csv", "--from", "2024-13"}, "--from「2024-13」は YYYY-MM の形の年月ではありません\n"},
      {{"export", "--format", "csv", "--from", "2024-05", "--to", "2024-03"},
       "範囲指定が間違っています（--from が --to より後です）\n"},
      {{"check", "--format", "csv"}, "--format は check では使えません\n"},
  };
  writeBook(smallBook());
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), 2) << c.args.join(' ').toStdString();
    EXPECT_EQ(err, c.err) << c.args.join(' ').toStdString();
    EXPECT_EQ(out, "");
  }
}

TEST_F(CliTest, HelpForTheProgramAndEachCommand) {
  for (const QStringList& args : {QStringList{"--help"}, QStringList{"check", "--help"}, QStringList{"export", "-h"},
                                  QStringList{"add", "--help"}, QStringList{"report", "--help"}}) {
    // Help goes to standard output with exit 0, whether it is the program's or a command's.
    EXPECT_EQ(run(args), 0);
    EXPECT_TRUE(out.startsWith("使い方: quilmo-cli")) << out.toStdString();
    EXPECT_EQ(err, "");
  }
}

// The words of the command line that are refused before any command runs, each with its message
// and the hint. Among them the forms a general option parser would read ("-dfoo", "-d=x", "--d",
// "--" ending the options): this command line has never taken them. The first faulty word, in
// command-line order, is the one named.
TEST_F(CliTest, RefusedWordsAreNamedInCommandLineOrder) {
  struct Case {
    QStringList args;
    QString said;
  };
  // The cases show the order: "check extra --bogus" names extra, and "check --bogus extra" names
  // --bogus. -h does not save a faulty word ("-h -data-dir", "--bogus --help"). A missing value is
  // its own message.
  const QList<Case> cases{
      {{"check", "-d=."}, "知らないオプションです: -d=."},
      {{"check", "-dfoo"}, "知らないオプションです: -dfoo"},
      {{"check", "--d", "."}, "知らないオプションです: --d"},
      {{"check", "-h", "-data-dir", "."}, "知らないオプションです: -data-dir"},
      {{"check", "--"}, "知らないオプションです: --"},
      {{"check", "--repair=yes"}, "知らないオプションです: --repair=yes"},
      {{"--bogus", "check"}, "知らないオプションです: --bogus"},
      {{"check", "--from"}, "--from の後に値がありません"},
      {{"check", "-d"}, "-d の後に値がありません"},
      {{"check", "extra"}, "余分な引数があります: extra"},
      {{"check", "extra", "--bogus"}, "余分な引数があります: extra"},
      {{"check", "--bogus", "extra"}, "知らないオプションです: --bogus"},
      {{"check", "--bogus", "--help"}, "知らないオプションです: --bogus"},
  };
  writeBook(smallBook());
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), 2) << c.args.join(' ').toStdString();
    // Every refusal here is the message followed by the same help hint line.
    EXPECT_EQ(err, c.said + "\nquilmo-cli --help で使い方を示します\n") << c.args.join(' ').toStdString();
    EXPECT_EQ(out, "");
  }
}

// Options the chosen command does not take: one with a value is named before a flag, and of
// several the first on the command line. The word after an option with a value is its value
// whatever it looks like.
TEST_F(CliTest, OptionsTheCommandDoesNotTakeAndValuesThatLookLikeOptions) {
  struct Case {
    QStringList args;
    QString err;
  };
  // "report --repair --account x" names --account, the option with a value, even though --repair
  // comes first. "--to --from" takes "--from" as --to's value and refuses it as a month. "--format
  // -h" takes -h as the format, not as help.
  const QList<Case> cases{
      {{"report", "--repair", "--account", "x"}, "--account は report では使えません\n"},
      {{"check", "--format", "csv", "--from", "2024-01", "--account", "x"}, "--format は check では使えません\n"},
      {{"check", "--to=2024-05"}, "--to は check では使えません\n"},
      {{"export", "--repair", "--format", "csv"}, "--repair は export では使えません\n"},
      {{"export", "--format", "csv", "--to", "--from"}, "--to「--from」は YYYY-MM の形の年月ではありません\n"},
      {{"export", "--format", "-h"}, "--format は hledger か csv で指定してください\n"},
  };
  writeBook(smallBook());
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), 2) << c.args.join(' ').toStdString();
    EXPECT_EQ(err, c.err) << c.args.join(' ').toStdString();
    EXPECT_EQ(out, "");
  }
}

// "--opt=value", options before the command, "-d" after it, and a repeated option (the last one
// counts) are read as the plain form is.
TEST_F(CliTest, OtherFormsOfTheOptionsReadAsThePlainForm) {
  writeBook(smallBook());
  const QString folder = book.folder();
  struct Case {
    QStringList args;
    QStringList plain;
  };
  const QList<Case> cases{
      {{"export", "--format=csv", "--from=2024-04"}, {"export", "--format", "csv", "--from", "2024-04"}},
      {{"--format", "csv", "--to", "2024-04", "export"}, {"export", "--format", "csv", "--to", "2024-04"}},
      {{"--from", "2024-03", "report", "--to=2024-05", "--layout=subtotal"},
       {"report", "--from", "2024-03", "--to", "2024-05", "--layout", "subtotal"}},
      {{"export", "--format", "csv", "--format", "hledger", "--from", "2024-05"}, {"export", "--format", "hledger", "--from", "2024-05"}},
      {{"-d", path("nowhere"), "--data-dir=" + folder, "check"}, {"-d", folder, "check"}},
      {{"check", "-d", folder}, {"-d", folder, "check"}},
  };
  for (const Case& c : cases) {
    // The plain form runs first, and its output bytes are what the other form must reproduce. Its
    // output must not be empty, so that two empty outputs cannot pass as equal.
    ASSERT_EQ(run(c.plain), 0) << c.plain.join(' ').toStdString() << err.toStdString();
    ASSERT_FALSE(out.isEmpty());
    const QByteArray expected = outBytes;
    EXPECT_EQ(run(c.args), 0) << c.args.join(' ').toStdString() << err.toStdString();
    EXPECT_EQ(outBytes, expected) << c.args.join(' ').toStdString();
    EXPECT_EQ(err, "");
  }
  // The last data-folder option wins: folder then nowhere looks in nowhere and exits 2, the
  // reverse of the earlier case.
  EXPECT_EQ(run({"-d", folder, "--data-dir=" + path("nowhere"), "check"}), 2);
  EXPECT_EQ(err, QStringLiteral("データフォルダー「%1」がありません\n").arg(path("nowhere")));
}

// A command's help wherever -h stands, even beside options the command does not take; the
// program's help when no command is named (on standard error, exit 2, when -h is not given
// either); an unknown command is refused even with -h.
TEST_F(CliTest, HelpOfTheCommandWhereverTheOptionStands) {
  ASSERT_EQ(run({"check", "--help"}), 0);
  const QString checkHelp = out;
  EXPECT_TRUE(checkHelp.startsWith("使い方: quilmo-cli [-d フォルダー] check [--repair]\n")) << out.toStdString();
  for (const QStringList& args : {QStringList{"--help", "check"}, QStringList{"-h", "check", "--format", "csv"},
                                  QStringList{"-d", "nowhere", "check", "-h"}}) {
    // Each form must print exactly the same command help as "check --help": before the command,
    // beside an option check does not take, and with a folder that does not exist.
    EXPECT_EQ(run(args), 0) << args.join(' ').toStdString();
    EXPECT_EQ(out, checkHelp) << args.join(' ').toStdString();
    EXPECT_EQ(err, "");
  }

  ASSERT_EQ(run({"--help"}), 0);
  const QString mainHelp = out;
  EXPECT_NE(mainHelp, checkHelp);
  // With options but no command and no -h, the program's help goes to standard error, with exit 2.
  EXPECT_EQ(run({"--from", "2024-03"}), 2);
  EXPECT_EQ(err, mainHelp);
  EXPECT_EQ(out, "");

  EXPECT_EQ(run({"frobnicate", "--help"}), 2);
  EXPECT_EQ(err, "知らないコマンドです: frobnicate（quilmo-cli --help）\n");
  EXPECT_EQ(out, "");
}

TEST_F(CliTest, TheExecutableRunsOnAFolderWithoutADisplay) {
  writeBook(smallBook());
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Without DISPLAY and QT_QPA_PLATFORM, the built executable has no display to open. It must
  // still check the book and exit 0.
  env.remove("DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  p.setProcessEnvironment(env);
  p.start(QUILMO_CLI_PATH, {"-d", book.folder(), "check"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "問題はありません（10 ファイルを調べました）\n");

  // A folder that does not exist exits 2 from the real executable, as it does through cli::run.
  p.start(QUILMO_CLI_PATH, {"-d", path("nowhere"), "check"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 2);
}

TEST_F(CliTest, ReportIsTheWindowsReportText) {
  writeBook(smallBook());
  for (const auto& [name, layout] : {std::pair{QStringLiteral("full"), report::Layout::Full},
                                     std::pair{QStringLiteral("subtotal"), report::Layout::Subtotal}}) {
    // The expected text comes from the same buildReport the window uses, over March to May 2024,
    // once for each layout.
    const report::ReportResult expected = report::buildReport(book, {2024, 3, 2024, 5}, layout);
    ASSERT_TRUE(expected.built());
    ASSERT_FALSE(expected.lines.isEmpty());
    EXPECT_EQ(run({"report", "--from", "2024-03", "--to", "2024-05", "--layout", name}), 0);
    // Standard output is the report's lines, each ending in LF.
    EXPECT_EQ(out, expected.lines.join("\n") + "\n") << name.toStdString();
    EXPECT_EQ(err, "");

    // The bytes the window's file output writes.
    ASSERT_TRUE(report::writeReportFile(book, "QUILMO.TXT", expected.text()).ok);
    EXPECT_EQ(run({"report", "--from", "2024-03", "--to", "2024-05", "--layout", name, "--encoding", "cp932"}), 0);
    // With --encoding cp932, the output bytes must equal the file that writeReportFile wrote. The
    // file is removed afterwards, so the second layout writes it afresh.
    EXPECT_EQ(outBytes, bytesOf("QUILMO.TXT")) << name.toStdString();
    ASSERT_TRUE(QFile::remove(path("QUILMO.TXT")));
  }
}

TEST_F(CliTest, ReportWarningsGoToStandardError) {
  Files files = smallBook();
  files["G002404.d20"] = cp932Lines({"0401繰越,1, 3800", "0402米,ケーキ,2, 800"});
  writeBook(files);
  const report::ReportResult expected = report::buildReport(book, {2023, 12, 2024, 9}, report::Layout::Subtotal);
  // December 2023 to September 2024 gives status kRangeTooLong, yet the report is still built and
  // the command exits 0.
  ASSERT_EQ(expected.status, report::kRangeTooLong);
  ASSERT_FALSE(expected.warnings.isEmpty());

  EXPECT_EQ(run({"report", "--from", "2023-12", "--to", "2024-09", "--layout", "subtotal"}), 0);
  EXPECT_EQ(out, expected.lines.join("\n") + "\n");
  // Standard error carries the status text first, then each warning, one per line.
  EXPECT_EQ(err, (QStringList{report::kRangeTooLong} + expected.warnings).join("\n") + "\n");

  // A --from after --to is refused with exit 2 and only kRangeRefused.
  EXPECT_EQ(run({"report", "--from", "2024-05", "--to", "2024-03"}), 2);
  EXPECT_EQ(err, report::kRangeRefused + "\n");
  EXPECT_EQ(out, "");
}

// An entry from the command line is one action: the window's menu can undo it.
TEST_F(CliTest, AddIsOneActionThatCanBeUndone) {
  writeBook(smallBook());
  ASSERT_EQ(run({"add", "--account", "銀行", "--date", "2024-03-20", "--category", "食費", "--product", "パン",
                 "--amount", "300"}),
            0)
      << err.toStdString();
  EXPECT_NE(snapshot(), smallBook());
  // The action is named "入力 " plus the month and day and the product: 0320パン.
  EXPECT_EQ(ledger::undoName(book), "入力 0320パン");
  ASSERT_TRUE(ledger::undoLast(book).ok);
  EXPECT_EQ(snapshot(), smallBook());
}

// undo and redo name the action they took back or did again, and the program that made it when
// that was another one (here a child process named as the window); with nothing left they say
// so and exit 1.
TEST_F(CliTest, UndoAndRedoNameTheActionAndTheProgramThatMadeIt) {
  writeBook(smallBook());
  ASSERT_EQ(run({"add", "--account", "銀行", "--date", "2024-03-20", "--category", "食費", "--product", "パン",
                 "--amount", "300"}),
            0)
      << err.toStdString();
  const Files afterAdd = snapshot();
  // A child process records a second action under the program name "quilmo", so the journal holds
  // two actions from two programs.
  const pid_t child = ::fork();
  if (child == 0) {
    QCoreApplication::setApplicationName(QStringLiteral("quilmo"));
    bool ok = false;
    {
      ledger::Operation op(book, QStringLiteral("入力 0321米"));
      // The Operation's scope ends before _exit, so the action is complete before the child ends.
      ok = ledger::appendLines(book, QStringLiteral("G002403.d20"), {QStringLiteral("0321米,2, 900")}).ok;
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Files afterBoth = snapshot();

  const struct {
    const char* command;
    int code;
    const char* out;
    const char* err;
    Files after;
  } steps[] = {
      {"undo", 0, "元に戻しました: 入力 0321米（quilmo が行った操作）\n", "", afterAdd},
      {"undo", 0, "元に戻しました: 入力 0320パン\n", "", smallBook()},
      {"undo", 1, "", "元に戻す操作はありません\n", smallBook()},
      {"redo", 0, "やり直しました: 入力 0320パン\n", "", afterAdd},
      {"redo", 0, "やり直しました: 入力 0321米（quilmo が行った操作）\n", "", afterBoth},
      {"redo", 1, "", "やり直す操作はありません\n", afterBoth},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.out);
    EXPECT_EQ(run({s.command}), s.code);
    EXPECT_EQ(out, QString::fromUtf8(s.out));
    EXPECT_EQ(err, QString::fromUtf8(s.err));
    EXPECT_EQ(snapshot(), s.after);
  }
}

// The recurring run from the command line is the window's run: the entries of the list go into
// the month once, a second run leaves them, and the run is one action that undo takes back.
TEST_F(CliTest, RecurringRecordsTheListIntoTheMonthOnce) {
  writeBook(smallBook());
  recurring::EntryInput rent;
  rent.category = 4;
  rent.account = 1;
  rent.accountName = "銀行";
  rent.month = "毎月";
  rent.day = "25";
  rent.product = "家賃";
  rent.amount = "80000";
  // composeLine turns the entry into the recurring list's line. A non-empty refusal would mean the
  // entry was not accepted.
  const recurring::AddOutcome line = recurring::composeLine(rent);
  ASSERT_TRUE(line.refusal.isEmpty()) << line.refusal.toStdString();
  writeLinesCrLf("ikaktu.txt", {line.line});
  const Files before = snapshot();

  ASSERT_EQ(run({"recurring", "--month", "2024-05"}), 0) << err.toStdString();
  EXPECT_TRUE(out.startsWith(line.line + "処理中\n")) << out.toStdString();
  EXPECT_EQ(err, "");
  // The rent goes into May's bank file as a 25th line. Z01 becomes 22000 − 80000 = −58000, written
  // without a leading space.
  EXPECT_EQ(textOf("G012405.d20"), "0501繰越,1, 22000\r\n0525家賃,05,80000\r\n");
  EXPECT_EQ(textOf("Z01"), "-58000 \r\n");
  const Files afterRun = snapshot();

  // With no --month, the run uses today's month, May. The line is reported as already done, and no
  // file changes.
  ASSERT_EQ(run({"recurring"}), 0) << err.toStdString();  // this month, 2024-05
  EXPECT_TRUE(out.startsWith(line.line + "処理済\n")) << out.toStdString();
  EXPECT_EQ(snapshot(), afterRun);

  // June, after today's month, exits 1 with a message. "May" is not a year and month, a usage
  // error with exit 2. Neither writes.
  EXPECT_EQ(run({"recurring", "--month", "2024-06"}), 1);
  EXPECT_FALSE(err.isEmpty());
  EXPECT_EQ(run({"recurring", "--month", "May"}), 2);
  EXPECT_EQ(snapshot(), afterRun);

  ASSERT_EQ(run({"undo"}), 0);
  // One undo takes back the whole run, named 引去処理 with the month.
  EXPECT_EQ(out, "元に戻しました: 引去処理 2024/05\n");
  EXPECT_EQ(snapshot(), before);
}

// Before it writes, the command line takes back an action that a crash cut short, and says so.
TEST_F(CliTest, AddTakesBackAnInterruptedActionFirst) {
  writeBook(smallBook());
  {
    // A record of an operation that never ended, as a kill leaves it.
    const QByteArray before = smallBook().value("Z00");
    // The record names the operation, with the name's length in bytes, and holds Z00's bytes from
    // before it. Z00 is then overwritten with " 100 ", as if the operation stopped halfway.
    QByteArray record = "QUILMO-JOURNAL 1\nname " + QByteArray::number(QByteArray("入力 0510米").size()) +
                        "\n" + QByteArray("入力 0510米") + "\nbefore 1 3 " + QByteArray::number(before.size()) +
                        "\nZ00" + before + "\n";
    ASSERT_TRUE(QDir(book.folder()).mkdir(".quilmo"));
    writeBytes(".quilmo/00000001.open", record);
    writeBytes("Z00", cp932Lines({" 100 "}));
  }
  ASSERT_EQ(run({"add", "--account", "銀行", "--date", "2024-05-14", "--category", "食費", "--product", "パン",
                 "--amount", "300"}),
            0);
  // Before adding, the command line restores the bytes recorded for Z00 and reports the
  // interrupted action by name on standard error. The add still succeeds, exit 0.
  EXPECT_EQ(err, "前回、「入力 0510米」の途中でプログラムが終了しました。この操作を取り消し、データを操作の前の状態に戻しました。\n");
  EXPECT_EQ(snapshot().value("Z00"), smallBook().value("Z00"));
}

// The commands that only read leave an action that a crash cut short as it is (they must not
// write) but say so: its files may be half changed. `check` counts it as a finding.
TEST_F(CliTest, ReadingCommandsReportAnInterruptedActionAndChangeNothing) {
  writeBook(smallBook());
  const QByteArray before = smallBook().value("Z00");
  const QByteArray record = "QUILMO-JOURNAL 1\nname " + QByteArray::number(QByteArray("入力 0510米").size()) +
                            "\n" + QByteArray("入力 0510米") + "\nbefore 1 3 " + QByteArray::number(before.size()) +
                            "\nZ00" + before + "\n";
  ASSERT_TRUE(QDir(book.folder()).mkdir(".quilmo"));
  writeBytes(".quilmo/00000001.open", record);
  writeBytes("Z00", cp932Lines({" 100 "}));
  // The snapshot covers only the top-level files, so the journal record inside .quilmo is checked
  // on its own at the end.
  const auto folder = snapshot();
  const QString said =
      "「入力 0510米」が途中で終わっています。quilmo を起動するか quilmo-cli check --repair を実行すると、"
      "この操作の前の状態に戻ります。\n";

  EXPECT_EQ(run({"report", "--from", "2024-03", "--to", "2024-05"}), 0);
  EXPECT_TRUE(err.startsWith(said)) << err.toStdString();
  EXPECT_EQ(run({"export", "--format", "csv"}), 0);
  EXPECT_TRUE(err.startsWith(said)) << err.toStdString();
  EXPECT_EQ(run({"check"}), 1);
  // The finding in check's output has the same text without its trailing newline, since the
  // summary line follows it.
  EXPECT_TRUE(out.contains(".quilmo/00000001.open: " + said.chopped(1))) << out.toStdString();
  EXPECT_EQ(snapshot(), folder);
  EXPECT_TRUE(QFile::exists(path(".quilmo/00000001.open")));
}

// A timer or cron runs commands without LANG, and a locale named in LANG may never have been
// generated: the book's names are UTF-8 whatever the C library's locale, and a backup works there.
TEST_F(CliTest, ABackupWorksWithoutAUtf8LocaleAsTimersRunIt) {
  writeBook(smallBook());
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  for (const QString& lang : {QString(), QStringLiteral("ja_JP.UTF-8"), QStringLiteral("C")}) {
    SCOPED_TRACE(lang.toStdString());
    // The environment starts empty rather than from the system's: only HOME, PATH and, in two of
    // the cases, LANG are set.
    QProcessEnvironment env;
    env.insert("HOME", home.path());
    env.insert("PATH", "/usr/bin:/bin");
    if (!lang.isEmpty()) env.insert("LANG", lang);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QUILMO_CLI_PATH, {"-d", book.folder(), "backup"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    p.start(QUILMO_CLI_PATH, {"-d", book.folder(), "backups"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    // The listing must not mark the backup just made as one that cannot be read.
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("読めません")));
    // A second backup of an unchanged book within the same second is not needed: start afresh.
    QDir(home.path() + "/quilmo-backups").removeRecursively();
  }
}
