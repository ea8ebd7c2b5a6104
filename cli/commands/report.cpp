// quilmo-cli report: the report window's period summary, on standard output.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <tuple>

#include "cli/command.h"
#include "ledger/datastore.h"
#include "report/report_logic.h"

namespace cli {
namespace {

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

// A month YYYY-MM as the report's year and month; false when the text is not of that form.
bool reportMonth(const QString& text, int* year, int* month) {
  static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})$"));
  const auto m = form.match(text);
  if (!m.hasMatch()) return false;
  *year = m.captured(1).toInt();
  *month = m.captured(2).toInt();
  return true;
}

int runReport(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  ledger::setReadOnly(book, true);
  warnInterrupted(book, o);
  report::Range range;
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
  const QString encoding =
      (p.isSet(QStringLiteral("encoding")) ? p.value(QStringLiteral("encoding")) : QStringLiteral("utf-8")).toLower();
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

}  // namespace

const Command& reportCommand() {
  static const Command command{QStringLiteral("report"),
                               kReportHelp,
                               {QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM")),
                                QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM")),
                                QCommandLineOption(QStringLiteral("layout"), QString(), QStringLiteral("full|subtotal")),
                                QCommandLineOption(QStringLiteral("encoding"), QString(), QStringLiteral("utf-8|cp932"))},
                               runReport};
  return command;
}

}  // namespace cli
