#include "cli/app.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <tuple>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "cli/check.h"
#include "cli/exporter.h"
#include "entry/newentry_logic.h"
#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/categorymenu.h"
#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/numbers.h"
#include "report/report_logic.h"
#include "ledger/journal.h"

using namespace ledger;

namespace cli {
namespace {

const char kMainHelp[] =
    "使い方: quilmo-cli [-d フォルダー] コマンド [オプション]\n"
    "\n"
    "家計簿のデータフォルダー（既定は今いるフォルダー）を、画面を開かずに扱います。\n"
    "\n"
    "コマンド:\n"
    "  report --from YYYY-MM --to YYYY-MM [--layout full|subtotal] [--encoding utf-8|cp932]\n"
    "                                       期間集計（画面の「集計処理」と同じ内容）\n"
    "  check [--repair]                     帳簿全体を調べる（--repair で繰越を直す）\n"
    "  export --format hledger|csv [--from YYYY-MM --to YYYY-MM]\n"
    "                                       hledger の仕訳帳か CSV を書き出す\n"
    "  add --account 口座 --date YYYY-MM-DD --category 項目 --product 品目 --amount 式 [--to 口座]\n"
    "                                       1件記録する（画面の入力と同じ処理）\n"
    "\n"
    "共通オプション:\n"
    "  -d, --data-dir フォルダー   データフォルダー\n"
    "  -h, --help                  この説明（コマンドの後に付けるとそのコマンドの説明）\n"
    "\n"
    "終了コード: 0 正常、1 問題あり・入力の拒否・書き込み失敗、2 実行できない（使い方の誤り、フォルダーがない）\n";

const char kCheckHelp[] =
    "使い方: quilmo-cli [-d フォルダー] check [--repair]\n"
    "\n"
    "帳簿全体を調べ、見つけた問題を「ファイル:行: 内容」の形で1行ずつ示し、最後にまとめを示します。\n"
    "調べること: データファイルが Shift-JIS(CP932) で読め、各行が3項目であること。各月の繰越行が\n"
    "前の月の月末残高と合うこと。残高ファイル Zaa が最新の月の月末残高と合うこと。口座間移動の行に\n"
    "相手の口座の行がちょうど1行あること。口座名.dat、menuna.dat、yosan.d20、ikaktu.txt の形。\n"
    "\n"
    "  --repair   繰越が合わない最初の月から、画面と同じ残高の繰越処理をやり直し、変わったファイルを\n"
    "             示します。繰越以外の行は変えません。直せないもの（相手のない移動の行、読めない\n"
    "             ファイル）はそのまま示します。\n"
    "\n"
    "終了コード: 0 問題なし、1 問題あり、2 調べられない\n";

const char kReportHelp[] =
    "使い方: quilmo-cli [-d フォルダー] report --from YYYY-MM --to YYYY-MM [--layout full|subtotal]\n"
    "                     [--encoding utf-8|cp932]\n"
    "\n"
    "期間集計の画面の「集計処理」と同じ集計を出力します。\n"
    "  --layout full       月ごとに項目別の合計と明細（既定、画面の「全部」）\n"
    "  --layout subtotal   月を列、項目を行にした表（画面の「小計」）\n"
    "  --encoding utf-8    UTF-8、改行は LF（既定、端末向け）\n"
    "  --encoding cp932    画面の「ファイル出力」が書くのと同じバイト列（Shift-JIS、CR LF）\n"
    "画面が示す注意（「範囲指定が間違っています」「範囲を少なくめに!」、読めなかったファイル）は\n"
    "標準エラーに出ます。\n"
    "例: quilmo-cli report --from 2024-01 --to 2024-06 --layout subtotal\n";

const char kExportHelp[] =
    "使い方: quilmo-cli [-d フォルダー] export --format hledger|csv [--from YYYY-MM --to YYYY-MM]\n"
    "\n"
    "  --format hledger   hledger の仕訳帳（1件1取引、口座間移動は2つの口座の間の1取引、\n"
    "                     最初の月の繰越を開始残高として）。例: quilmo-cli export --format hledger > book.journal\n"
    "  --format csv       CSV（RFC 4180、UTF-8、見出し行 date,account,category,product,amount、支出は負の数）\n"
    "  --from, --to       書き出す月の範囲（両端を含む）\n";

const char kAddHelp[] =
    "使い方: quilmo-cli [-d フォルダー] add --account 口座 --date YYYY-MM-DD --category 項目\n"
    "                     --product 品目 --amount 式 [--to 口座]\n"
    "\n"
    "画面の入力と同じ処理で1件記録し、残高を今月まで繰り越します。\n"
    "  --account   口座名（「現金」または 口座名.dat の名前）\n"
    "  --date      日付（今月か前の月のみ）\n"
    "  --category  項目名（menuna.dat の名前）か項目番号 1～16\n"
    "  --product   品目\n"
    "  --amount    金額。300*3+50 のような式も書けます\n"
    "  --to        口座間移動の相手の口座（項目15は移動先、16は移動元）。--category がなければ項目15\n"
    "例: quilmo-cli add --account 現金 --date 2024-05-05 --category 食費 --product パン --amount 198\n";

// Command line words: options with a value, flags, and the rest.
struct Args {
  QString command;
  QHash<QString, QString> values;
  QSet<QString> flags;
  QString error;
};

Args parse(const QStringList& args) {
  static const QSet<QString> withValue{
      QStringLiteral("-d"),        QStringLiteral("--data-dir"), QStringLiteral("--from"),    QStringLiteral("--to"),
      QStringLiteral("--layout"),  QStringLiteral("--encoding"), QStringLiteral("--format"),  QStringLiteral("--account"),
      QStringLiteral("--date"),    QStringLiteral("--category"), QStringLiteral("--product"), QStringLiteral("--amount")};
  static const QSet<QString> flags{QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("--repair")};
  Args a;
  for (int i = 0; i < args.size(); ++i) {
    QString word = args[i];
    QString value;
    bool inlineValue = false;
    if (word.startsWith(QStringLiteral("--")) && word.contains(QLatin1Char('='))) {
      value = word.mid(word.indexOf(QLatin1Char('=')) + 1);
      word = word.left(word.indexOf(QLatin1Char('=')));
      inlineValue = true;
    }
    if (word == QStringLiteral("-d")) word = QStringLiteral("--data-dir");
    if (word == QStringLiteral("-h")) word = QStringLiteral("--help");
    if (withValue.contains(word)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          a.error = QStringLiteral("%1 の後に値がありません").arg(args[i]);
          return a;
        }
        value = args[++i];
      }
      a.values.insert(word, value);
    } else if (flags.contains(word) && !inlineValue) {
      a.flags.insert(word);
    } else if (word.startsWith(QLatin1Char('-')) && word.size() > 1) {
      a.error = QStringLiteral("知らないオプションです: %1").arg(args[i]);
      return a;
    } else if (a.command.isEmpty()) {
      a.command = word;
    } else {
      a.error = QStringLiteral("余分な引数があります: %1").arg(args[i]);
      return a;
    }
  }
  return a;
}

void say(QByteArray& to, const QString& text) { to += (text + QLatin1Char('\n')).toUtf8(); }

// Options a command takes; anything else given to it is a usage error.
QString unexpectedOption(const Args& a, const QSet<QString>& allowed) {
  for (auto it = a.values.cbegin(); it != a.values.cend(); ++it)
    if (it.key() != QStringLiteral("--data-dir") && !allowed.contains(it.key()))
      return QStringLiteral("%1 は %2 では使えません").arg(it.key(), a.command);
  if (a.flags.contains(QStringLiteral("--repair")) && !allowed.contains(QStringLiteral("--repair")))
    return QStringLiteral("--repair は %1 では使えません").arg(a.command);
  return QString();
}

// A month given as YYYY-MM, as a month index; empty (with the reason) when it names no month the
// book's two-digit years can hold.
std::optional<int> parseMonth(const QString& text, const QString& what, QString* problem) {
  static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})$"));
  const auto m = form.match(text);
  const int year = m.hasMatch() ? m.captured(1).toInt() : 0;
  const int month = m.hasMatch() ? m.captured(2).toInt() : 0;
  if (!m.hasMatch() || month < 1 || month > 12) {
    *problem = QStringLiteral("%1「%2」は YYYY-MM の形の年月ではありません").arg(what, text);
    return std::nullopt;
  }
  if (year < 1990 || year > 2089) {
    *problem = QStringLiteral("%1「%2」: 年は1990～2089の間で指定してください").arg(what, text);
    return std::nullopt;
  }
  return monthIndex(twoDigits(year % 100), twoDigits(month));
}

// Restores the book's write mode when a run ends (the reading commands set it read-only).
struct RunScope {
  ledger::Book book;
  ~RunScope() {
    if (!book.isNull()) setReadOnly(book, false);
  }
};

// What a command that must not write says of an action that a crash cut short.
QString interruptedText(const ledger::InterruptedAction& a) {
  return QStringLiteral("「%1」が途中で終わっています。quilmo を起動するか quilmo-cli check --repair を実行すると、"
                        "この操作の前の状態に戻ります。")
      .arg(a.action);
}

// The reading commands leave such an action alone, since they must not write, but warn that the
// book may be half changed.
void warnInterrupted(const ledger::Book& book, Output& o) {
  for (const ledger::InterruptedAction& a : ledger::interruptedActions(book)) say(o.err, interruptedText(a));
}

int runCheck(const ledger::Book& book, const Args& a, Output& o) {
  const bool repair = a.flags.contains(QStringLiteral("--repair"));
  // A repair writes: an action that a crash cut short is taken back first, as the window does.
  if (repair)
    if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) say(o.err, recovered);
  ledger::Operation op(book, QStringLiteral("繰越の修復（quilmo-cli check --repair）"));
  setReadOnly(book, !repair);
  CheckResult r = checkBook(book);
  if (!repair)
    for (const ledger::InterruptedAction& i : ledger::interruptedActions(book))
      r.findings.prepend(Finding{i.record, 0, interruptedText(i)});
  if (repair && !r.mends.isEmpty()) {
    const RepairResult fixed = repairBook(book, r);
    for (const QString& f : fixed.changed) say(o.out, QStringLiteral("%1: 繰越処理で書き直しました").arg(f));
    for (const QString& p : fixed.problems) say(o.out, QStringLiteral("繰越処理: %1").arg(p));
    r = checkBook(book);
    if (fixed.changed.isEmpty() && fixed.problems.isEmpty()) say(o.out, QStringLiteral("書き直したファイルはありません"));
  }
  for (const Finding& f : r.findings) say(o.out, f.text());
  if (r.findings.isEmpty()) {
    say(o.out, QStringLiteral("問題はありません（%1 ファイルを調べました）").arg(r.filesChecked));
    return kOk;
  }
  say(o.out, QStringLiteral("問題 %1 件（%2 ファイルを調べました）%3")
                 .arg(r.findings.size())
                 .arg(r.filesChecked)
                 .arg(repair ? QStringLiteral("。残りは繰越処理では直せません") : QString()));
  return kFindings;
}

int runExport(const ledger::Book& book, const Args& a, Output& o) {
  setReadOnly(book, true);
  warnInterrupted(book, o);
  const QString format = a.values.value(QStringLiteral("--format"));
  if (format != QStringLiteral("hledger") && format != QStringLiteral("csv")) {
    say(o.err, QStringLiteral("--format は hledger か csv で指定してください"));
    return kCannotRun;
  }
  ExportRange range;
  QString problem;
  if (a.values.contains(QStringLiteral("--from"))) {
    range.from = parseMonth(a.values.value(QStringLiteral("--from")), QStringLiteral("--from"), &problem);
    if (!range.from) { say(o.err, problem); return kCannotRun; }
  }
  if (a.values.contains(QStringLiteral("--to"))) {
    range.to = parseMonth(a.values.value(QStringLiteral("--to")), QStringLiteral("--to"), &problem);
    if (!range.to) { say(o.err, problem); return kCannotRun; }
  }
  if (range.from && range.to && *range.from > *range.to) {
    say(o.err, QStringLiteral("範囲指定が間違っています（--from が --to より後です）"));
    return kCannotRun;
  }
  if (format == QStringLiteral("csv"))
    o.out += exportCsv(book, range);
  else
    o.out += exportJournal(book, range).toUtf8();
  return kOk;
}

// A month YYYY-MM as the report's year and month; false when the text is not of that form.
bool reportMonth(const QString& text, int* year, int* month) {
  static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})$"));
  const auto m = form.match(text);
  if (!m.hasMatch()) return false;
  *year = m.captured(1).toInt();
  *month = m.captured(2).toInt();
  return true;
}

int runReport(const ledger::Book& book, const Args& a, Output& o) {
  setReadOnly(book, true);
  warnInterrupted(book, o);
  report::Range range;
  for (const auto& [option, year, month] : {std::tuple{QStringLiteral("--from"), &range.firstYear, &range.firstMonth},
                                            std::tuple{QStringLiteral("--to"), &range.lastYear, &range.lastMonth}}) {
    if (!a.values.contains(option)) {
      say(o.err, QStringLiteral("%1 YYYY-MM を指定してください（quilmo-cli report --help）").arg(option));
      return kCannotRun;
    }
    if (!reportMonth(a.values.value(option), year, month)) {
      say(o.err, QStringLiteral("%1「%2」は YYYY-MM の形の年月ではありません").arg(option, a.values.value(option)));
      return kCannotRun;
    }
  }
  const QString layoutText = a.values.value(QStringLiteral("--layout"), QStringLiteral("full"));
  if (layoutText != QStringLiteral("full") && layoutText != QStringLiteral("subtotal")) {
    say(o.err, QStringLiteral("--layout は full か subtotal で指定してください"));
    return kCannotRun;
  }
  const QString encoding = a.values.value(QStringLiteral("--encoding"), QStringLiteral("utf-8")).toLower();
  if (encoding != QStringLiteral("utf-8") && encoding != QStringLiteral("cp932")) {
    say(o.err, QStringLiteral("--encoding は utf-8 か cp932 で指定してください"));
    return kCannotRun;
  }
  const report::ReportResult r =
      report::buildReport(book, range, layoutText == QStringLiteral("full") ? report::Layout::Full : report::Layout::Subtotal);
  if (r.outcome == report::ReportResult::Status::MenuProblem) {
    say(o.err, r.error);
    return kCannotRun;
  }
  if (r.outcome == report::ReportResult::Status::RangeRefused) {
    say(o.err, r.status.isEmpty() ? report::kRangeRefused : r.status);
    return kCannotRun;
  }
  if (!r.status.isEmpty()) say(o.err, r.status);
  for (const QString& w : r.warnings) say(o.err, w);
  if (encoding == QStringLiteral("utf-8")) {
    o.out += QString(r.text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8();
    return kOk;
  }
  // The bytes of the window's file output: written by the same function to a scratch file
  // outside the data folder, then passed on.
  QTemporaryDir scratch;
  const QString path = scratch.filePath(report::kDefaultOutputFile);
  if (const ledger::WriteResult w = report::writeReportFile(book, path, r.text()); !w) {
    say(o.err, w.error);
    return kFindings;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    say(o.err, QStringLiteral("%1 を読めません（%2）").arg(path, f.errorString()));
    return kFindings;
  }
  o.out += f.readAll();
  return kOk;
}

int runAdd(const ledger::Book& book, const Args& a, Output& o) {
  // An action that a crash cut short is taken back before the book is read, as the window does.
  if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) say(o.err, recovered);
  for (const char* required : {"--account", "--category", "--product", "--amount"}) {
    if (!a.values.contains(QLatin1String(required)) &&
        !(QLatin1String(required) == QLatin1String("--category") && a.values.contains(QStringLiteral("--to")))) {
      say(o.err, QStringLiteral("%1 を指定してください（quilmo-cli add --help）").arg(QLatin1String(required)));
      return kCannotRun;
    }
  }
  const AccountList accounts = AccountList::read(book);
  if (!accounts.ok) { say(o.err, accounts.error); return kCannotRun; }
  const CategoryMenu menu = CategoryMenu::read(book);
  if (!menu.ok) { say(o.err, menu.error); return kCannotRun; }

  auto refuse = [&](const QString& message) {
    say(o.err, message);
    return kFindings;
  };
  // The account, as its position in the account picker ("現金" first).
  const QString accountName = a.values.value(QStringLiteral("--account"));
  const auto account = accounts.numberOf(accountName);
  if (!account) return refuse(QStringLiteral("口座「%1」がありません（口座名.dat）").arg(accountName));

  // The date: today when not given.
  QDate date = ledger::today();
  if (a.values.contains(QStringLiteral("--date"))) {
    const QString text = a.values.value(QStringLiteral("--date"));
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!form.match(text).hasMatch() || !date.isValid())
      return refuse(QStringLiteral("日付「%1」は YYYY-MM-DD の形の正しい日付ではありません").arg(text));
    if (date.year() < 1990 || date.year() > 2089)
      return refuse(QStringLiteral("日付「%1」: 年は1990～2089の間で指定してください").arg(text));
  }

  // The category: a menu name, or its number as the window's number field takes it.
  QString category;
  const bool partnerGiven = a.values.contains(QStringLiteral("--to"));
  if (a.values.contains(QStringLiteral("--category"))) {
    const QString given = a.values.value(QStringLiteral("--category"));
    static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
    const int byName = int(menu.names().indexOf(given));
    if (byName >= 0) {
      category = QString::number(byName + 1);
    } else if (digits.match(given).hasMatch() && given.toInt() >= 1 && given.toInt() <= menu.count()) {
      category = QString::number(given.toInt());
    } else {
      return refuse(QStringLiteral("項目「%1」がありません（menuna.dat）").arg(given));
    }
  } else {
    category = QString::number(kTransferOutCategory);
  }
  const bool transfer = category == QStringLiteral("15") || category == QStringLiteral("16");
  if (partnerGiven && !transfer)
    return refuse(QStringLiteral("--to は口座間移動（項目15・16）にだけ使えます"));

  entry::NewEntry e;
  e.nen = twoDigits(date.year() % 100);
  e.gatu = twoDigits(date.month());
  e.nichi = twoDigits(date.day());
  e.product = a.values.value(QStringLiteral("--product"));
  e.category = category;
  QString problem;
  const auto amount = entry::evaluateAmount(a.values.value(QStringLiteral("--amount")), &problem);
  if (!amount) return refuse(problem);
  e.amount = *amount;
  e.account = account->toInt();
  e.accountName = accounts.withCash().value(e.account);
  if (partnerGiven) {
    const QString partnerName = a.values.value(QStringLiteral("--to"));
    const auto partner = accounts.numberOf(partnerName);
    if (!partner) return refuse(QStringLiteral("口座「%1」がありません（口座名.dat）").arg(partnerName));
    e.partner = partner->toInt();
    e.partnerName = accounts.withCash().value(e.partner);
  }

  Problems problems;
  ledger::Operation op(book, QStringLiteral("入力 %1%2%3").arg(e.gatu, e.nichi, e.product));
  const entry::EntryResult r = entry::recordEntry(book, e, problems);
  using Outcome = entry::EntryResult::Outcome;
  if (r.outcome != Outcome::Recorded) {
    QStringList lines;
    if (!r.message.isEmpty()) lines.append(r.message);
    if (r.outcome == Outcome::NoPartner) lines.append(QStringLiteral("口座間移動には --to で相手の口座を指定してください"));
    lines += problems.messages;
    if (lines.isEmpty()) lines.append(QStringLiteral("記録できませんでした"));
    for (const QString& l : lines) say(o.err, l);
    return kFindings;
  }
  const auto lines = entry::formEntryLines(e);
  say(o.out, QStringLiteral("%1: %2").arg(resolveName(book, *monthFileName(r.koza, e.nen, e.gatu, Ext::Upper)), lines->line));
  if (lines->transfer)
    say(o.out, QStringLiteral("%1: %2").arg(resolveName(book, *monthFileName(twoDigits(e.partner), e.nen, e.gatu, Ext::Upper)),
                                            lines->partnerLine));
  if (!problems.empty()) {
    say(o.err, QStringLiteral("記録しましたが、残高の繰越で問題がありました:"));
    for (const QString& p : problems.messages) say(o.err, p);
    return kFindings;
  }
  return kOk;
}

}  // namespace

int run(const QStringList& argList, Output& o) {
  const Args a = parse(argList);
  if (!a.error.isEmpty()) {
    say(o.err, a.error);
    say(o.err, QStringLiteral("quilmo-cli --help で使い方を示します"));
    return kCannotRun;
  }
  const bool help = a.flags.contains(QStringLiteral("--help"));
  struct Command {
    const char* help;
    int (*run)(const ledger::Book&, const Args&, Output&);
    QSet<QString> options;
  };
  const QHash<QString, Command> commands{
      {QStringLiteral("check"), {kCheckHelp, runCheck, {QStringLiteral("--repair")}}},
      {QStringLiteral("report"),
       {kReportHelp, runReport,
        {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--layout"), QStringLiteral("--encoding")}}},
      {QStringLiteral("export"),
       {kExportHelp, runExport, {QStringLiteral("--format"), QStringLiteral("--from"), QStringLiteral("--to")}}},
      {QStringLiteral("add"),
       {kAddHelp, runAdd,
        {QStringLiteral("--account"), QStringLiteral("--date"), QStringLiteral("--category"), QStringLiteral("--product"),
         QStringLiteral("--amount"), QStringLiteral("--to")}}},
  };
  if (a.command.isEmpty()) {
    if (help) {
      o.out += kMainHelp;
      return kOk;
    }
    o.err += kMainHelp;
    return kCannotRun;
  }
  const auto it = commands.constFind(a.command);
  if (it == commands.constEnd()) {
    say(o.err, QStringLiteral("知らないコマンドです: %1（quilmo-cli --help）").arg(a.command));
    return kCannotRun;
  }
  if (help) {
    o.out += it->help;
    return kOk;
  }
  if (const QString bad = unexpectedOption(a, it->options); !bad.isEmpty()) {
    say(o.err, bad);
    return kCannotRun;
  }

  const QString dir = a.values.value(QStringLiteral("--data-dir"), QStringLiteral("."));
  const QFileInfo info(dir);
  if (!info.exists()) {
    say(o.err, QStringLiteral("データフォルダー「%1」がありません").arg(dir));
    return kCannotRun;
  }
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
    say(o.err, QStringLiteral("データフォルダー「%1」を開けません").arg(dir));
    return kCannotRun;
  }
  const RunScope scope{ledger::Book::at(dir)};
  return it->run(scope.book, a, o);
}

}  // namespace cli
