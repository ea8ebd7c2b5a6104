// quilmo-cli export: the book as an hledger journal or as CSV, on standard output.
#include <optional>
#include <utility>

#include "cli/command.h"
#include "cli/exporter.h"
#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/numbers.h"
#include "ledger/yearmonth.h"

namespace cli {
namespace {

const char kExportHelp[] =
    "使い方: quilmo-cli [-d フォルダー] export --format hledger|csv [--from YYYY-MM --to YYYY-MM]\n"
    "\n"
    "  --format hledger   hledger の仕訳帳（1件1取引、口座間移動は2つの口座の間の1取引、\n"
    "                     最初の月の繰越を開始残高として）。例: quilmo-cli export --format hledger > book.journal\n"
    "  --format csv       CSV（RFC 4180、UTF-8、見出し行 date,account,category,product,amount、支出は負の数）\n"
    "  --from, --to       書き出す月の範囲（両端を含む）\n";

// A month given as YYYY-MM, as a month index; empty (with the reason) when it names no month the
// book's two-digit years can hold.
std::optional<int> parseMonth(const QString& text, const QString& what, QString* problem) {
  // fromText succeeds only for a month the book can hold. Otherwise typedParts separates a
  // well-formed month whose year is out of range from text that is not YYYY-MM at all. For
  // example, a year outside 1990–2089 with month 03 gets the year message, while month 13 gets the
  // format message.
  if (const auto month = ledger::YearMonth::fromText(text)) return month->index();
  const auto typed = ledger::YearMonth::typedParts(text);
  if (typed && typed->month >= 1 && typed->month <= 12)
    *problem = QStringLiteral("%1「%2」: 年は1990～2089の間で指定してください").arg(what, text);
  else
    *problem = QStringLiteral("%1「%2」は YYYY-MM の形の年月ではありません").arg(what, text);
  return std::nullopt;
}

// Reads only. --format is required and must match exactly, with no case folding, unlike balances.
// --from and --to are each optional, and a missing one leaves that end of ExportRange empty.
int runExport(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  ledger::setReadOnly(book, true);
  warnInterrupted(book, o);
  const QString format = p.value(QStringLiteral("format"));
  if (format != QStringLiteral("hledger") && format != QStringLiteral("csv")) {
    say(o.err, QStringLiteral("--format は hledger か csv で指定してください"));
    return kCannotRun;
  }
  ExportRange range;
  for (const auto& [name, end] : {std::pair{QStringLiteral("from"), &range.from}, std::pair{QStringLiteral("to"), &range.to}}) {
    if (!p.isSet(name)) continue;
    QString problem;
    *end = parseMonth(p.value(name), QStringLiteral("--") + name, &problem);
    if (!*end) {
      say(o.err, problem);
      return kCannotRun;
    }
  }
  // The order is checked only when both ends are given; a single end cannot be out of order.
  if (range.from && range.to && *range.from > *range.to) {
    say(o.err, QStringLiteral("範囲指定が間違っています（--from が --to より後です）"));
    return kCannotRun;
  }
  // The journal is encoded to UTF-8 here, while the CSV is appended as exportCsv returns it.
  if (format == QStringLiteral("csv"))
    o.out += exportCsv(book, range);
  else
    o.out += exportJournal(book, range).toUtf8();
  return kOk;
}

}  // namespace

const Command& exportCommand() {
  static const Command command{QStringLiteral("export"),
                               kExportHelp,
                               {QCommandLineOption(QStringLiteral("format"), QString(), QStringLiteral("hledger|csv")),
                                QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM")),
                                QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM"))},
                               runExport};
  return command;
}

}  // namespace cli
