// quilmo-cli report: the report window's period summary, on standard output.
#include <QFile>
#include <QTemporaryDir>
#include <tuple>

#include "cli/command.h"
#include "ledger/datastore.h"
#include "ledger/yearmonth.h"
#include "report/report_logic.h"
#include "yearview/yearview_logic.h"

namespace cli {
namespace {

const char kReportHelp[] =
    "使い方: quilmo-cli [-d フォルダー] report --from YYYY-MM --to YYYY-MM [--layout full|subtotal]\n"
    "                     [--encoding utf-8|cp932]\n"
    "       quilmo-cli [-d フォルダー] report --from YYYY-MM --to YYYY-MM [--layout subtotal] --format csv|json\n"
    "\n"
    "期間集計の画面の「集計処理」と同じ集計を出力します。\n"
    "  --layout full       月ごとに項目別の合計と明細（既定、画面の「全部」）\n"
    "  --layout subtotal   月を列、項目を行にした表（画面の「小計」）\n"
    "  --encoding utf-8    UTF-8、改行は LF（既定、端末向け）\n"
    "  --encoding cp932    画面の「ファイル出力」が書くのと同じバイト列（Shift-JIS、CR LF）\n"
    "  --format text       上の形の文章（既定）\n"
    "  --format csv        月×項目の合計を month,category,amount の行で（見出し行つき、UTF-8）\n"
    "  --format json       同じ行を JSON の配列で\n"
    "                      csv と json は 1〜14 のすべての項目を毎月出し（0 も）、8 か月の制限はありません\n"
    "画面が示す注意（「範囲指定が間違っています」「範囲を少なくめに!」、読めなかったファイル）は\n"
    "標準エラーに出ます。\n"
    "例: quilmo-cli report --from 2024-01 --to 2024-06 --layout subtotal\n";

// A month as typed (YYYY-MM) as the report's year and month; false when the text is not of that
// form. The year and month are checked by the report itself, as the window's boxes are.
bool reportMonth(const QString& text, int* year, int* month) {
  // Only the YYYY-MM form is checked here. Whether the month is in range is left to buildReport,
  // or to runSums for csv and json.
  const auto typed = ledger::YearMonth::typedParts(text);
  if (!typed) return false;
  *year = typed->year;
  *month = typed->month;
  return true;
}

// The month × category sums as CSV or JSON rows.
int runSums(const ledger::Book& book, const report::Range& range, const QString& format, Output& o) {
  // YearMonth::of is empty outside 1990-01 to 2089-12, which is the range the message gives.
  const auto first = ledger::YearMonth::of(range.firstYear, range.firstMonth);
  const auto last = ledger::YearMonth::of(range.lastYear, range.lastMonth);
  if (!first || !last) {
    say(o.err, QStringLiteral("年月は 1990-01 から 2089-12 までで指定してください"));
    return kCannotRun;
  }
  // A first month after the last is refused with the same message the window shows.
  if (*first > *last) {
    say(o.err, report::kRangeRefused);
    return kCannotRun;
  }
  const yearview::MonthSums sums = yearview::monthCategorySums(book, *first, *last);
  if (!sums.ok) {
    say(o.err, sums.error);
    return kCannotRun;
  }
  for (const QString& w : sums.warnings) say(o.err, w);
  // The CSV text is encoded to UTF-8 here, while the JSON is appended as returned.
  o.out += format == QStringLiteral("csv") ? yearview::sumsCsv(sums).toUtf8() : yearview::sumsJson(sums);
  return kOk;
}

int runReport(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  // The report only reads, so the book is set read-only before anything else.
  ledger::setReadOnly(book, true);
  warnInterrupted(book, o);
  report::Range range;
  // Each pair names an option and the two Range fields it fills, so --from and --to go through the
  // same checks.
  for (const auto& [name, year, month] : {std::tuple{QStringLiteral("from"), &range.firstYear, &range.firstMonth},
                                          std::tuple{QStringLiteral("to"), &range.lastYear, &range.lastMonth}}) {
    if (!p.isSet(name)) {
      say(o.err, QStringLiteral("--%1 YYYY-MM を指定してください（quilmo-cli report --help）").arg(name));
      return kCannotRun;
    }
    if (!reportMonth(p.value(name), year, month)) {
      say(o.err, QStringLiteral("--%1「%2」は YYYY-MM の形の年月ではありません").arg(name, p.value(name)));
      return kCannotRun;
    }
  }
  const QString layoutText = p.isSet(QStringLiteral("layout")) ? p.value(QStringLiteral("layout")) : QStringLiteral("full");
  if (layoutText != QStringLiteral("full") && layoutText != QStringLiteral("subtotal")) {
    say(o.err, QStringLiteral("--layout は full か subtotal で指定してください"));
    return kCannotRun;
  }
  // The encoding and the format are compared in lowercase, so UTF-8 is accepted; the layout is
  // compared as typed.
  const QString encoding =
      (p.isSet(QStringLiteral("encoding")) ? p.value(QStringLiteral("encoding")) : QStringLiteral("utf-8")).toLower();
  if (encoding != QStringLiteral("utf-8") && encoding != QStringLiteral("cp932")) {
    say(o.err, QStringLiteral("--encoding は utf-8 か cp932 で指定してください"));
    return kCannotRun;
  }
  const QString format =
      (p.isSet(QStringLiteral("format")) ? p.value(QStringLiteral("format")) : QStringLiteral("text")).toLower();
  if (format != QStringLiteral("text") && format != QStringLiteral("csv") && format != QStringLiteral("json")) {
    say(o.err, QStringLiteral("--format は text、csv か json で指定してください"));
    return kCannotRun;
  }
  // csv and json accept only the subtotal layout (or none) and UTF-8, and then skip buildReport.
  if (format != QStringLiteral("text")) {
    if (p.isSet(QStringLiteral("layout")) && layoutText != QStringLiteral("subtotal")) {
      say(o.err, QStringLiteral("--format %1 は --layout subtotal の合計だけを出します（--layout full とは使えません）").arg(format));
      return kCannotRun;
    }
    if (encoding != QStringLiteral("utf-8")) {
      say(o.err, QStringLiteral("--format %1 は UTF-8 で出力します（--encoding cp932 とは使えません）").arg(format));
      return kCannotRun;
    }
    return runSums(book, range, format, o);
  }
  const report::ReportResult r =
      report::buildReport(book, range, layoutText == QStringLiteral("full") ? report::Layout::Full : report::Layout::Subtotal);
  if (r.outcome == report::ReportResult::Status::MenuProblem) {
    say(o.err, r.error);
    return kCannotRun;
  }
  if (r.outcome == report::ReportResult::Status::RangeRefused) {
    // A refusal without its own status falls back to the standard range message.
    say(o.err, r.status.isEmpty() ? report::kRangeRefused : r.status);
    return kCannotRun;
  }
  // A status that does not stop the report still goes to standard error, ahead of the warnings.
  if (!r.status.isEmpty()) say(o.err, r.status);
  for (const QString& w : r.warnings) say(o.err, w);
  if (encoding == QStringLiteral("utf-8")) {
    // UTF-8 output turns the report's CR LF into LF for the terminal.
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
  // The file's bytes are passed on exactly as written.
  o.out += f.readAll();
  return kOk;
}

}  // namespace

const Command& reportCommand() {
  static const Command command{QStringLiteral("report"),
                               kReportHelp,
                               {QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM")),
                                QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM")),
                                QCommandLineOption(QStringLiteral("layout"), QString(), QStringLiteral("full|subtotal")),
                                QCommandLineOption(QStringLiteral("encoding"), QString(), QStringLiteral("utf-8|cp932")),
                                QCommandLineOption(QStringLiteral("format"), QString(), QStringLiteral("text|csv|json"))},
                               runReport};
  return command;
}

}  // namespace cli
