// quilmo-cli balances: each account's balance at each month's end, as the year charts draw it.
#include <tuple>

#include "cli/command.h"
#include "ledger/datastore.h"
#include "ledger/yearmonth.h"
#include "report/report_logic.h"
#include "yearview/yearview_logic.h"

namespace cli {
namespace {

const char kBalancesHelp[] =
    "使い方: quilmo-cli [-d フォルダー] balances --from YYYY-MM --to YYYY-MM [--format text|csv]\n"
    "\n"
    "口座ごとの各月末の残高（月のファイルの繰越を含む収支）と、全口座の合計を出力します。\n"
    "ファイルのない月は前の月の残高のままです。\n"
    "  --format text   月ごとに 1 行（既定）\n"
    "  --format csv    month,account,balance の行（見出し行つき、UTF-8、口座は名前、00 は 現金）\n"
    "読めなかったファイルは標準エラーに出ます。\n"
    "例: quilmo-cli balances --from 2024-01 --to 2024-12 --format csv\n";

// Reads only. It checks --from, --to and --format, then prints yearview's month-end balance table
// as text or CSV. Bad input exits with kCannotRun before the table is built.
int runBalances(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  ledger::setReadOnly(book, true);
  warnInterrupted(book, o);
  std::optional<ledger::YearMonth> first, last;
  // Both ends are required and parsed the same way; the pointer in each tuple lets one loop fill
  // both first and last.
  for (const auto& [name, month] : {std::tuple{QStringLiteral("from"), &first}, std::tuple{QStringLiteral("to"), &last}}) {
    if (!p.isSet(name)) {
      say(o.err, QStringLiteral("--%1 YYYY-MM を指定してください（quilmo-cli balances --help）").arg(name));
      return kCannotRun;
    }
    *month = ledger::YearMonth::fromText(p.value(name));
    if (!*month) {
      say(o.err, QStringLiteral("--%1「%2」は 1990-01 から 2089-12 までの YYYY-MM の年月ではありません").arg(name, p.value(name)));
      return kCannotRun;
    }
  }
  // Equal ends are accepted and give a single month; only --from later than --to is refused, with
  // report's shared message.
  if (*first > *last) {
    say(o.err, report::kRangeRefused);
    return kCannotRun;
  }
  const QString format =
      (p.isSet(QStringLiteral("format")) ? p.value(QStringLiteral("format")) : QStringLiteral("text")).toLower();
  if (format != QStringLiteral("text") && format != QStringLiteral("csv")) {
    say(o.err, QStringLiteral("--format は text か csv で指定してください"));
    return kCannotRun;
  }
  const yearview::BalanceTable table = yearview::monthEndBalances(book, *first, *last);
  // Unreadable files do not stop the output: each warning goes to stderr, and the table is still
  // printed with kOk.
  for (const QString& w : table.warnings) say(o.err, w);
  o.out += (format == QStringLiteral("csv") ? yearview::balancesCsv(table) : yearview::balancesText(table)).toUtf8();
  return kOk;
}

}  // namespace

const Command& balancesCommand() {
  static const Command command{QStringLiteral("balances"),
                               kBalancesHelp,
                               {QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM")),
                                QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM")),
                                QCommandLineOption(QStringLiteral("format"), QString(), QStringLiteral("text|csv"))},
                               runBalances};
  return command;
}

}  // namespace cli
