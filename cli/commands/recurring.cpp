// quilmo-cli recurring: the monthly run of the recurring list ("ikaktu.txt") into a month, the
// same run as the recurring window's "実行": entries already in the month are left, the others
// are written and rolled forward. Runs well from a timer at the start of each month.
#include "cli/command.h"
#include "ledger/yearmonth.h"
#include "recurring/recurring_logic.h"

namespace cli {
namespace {

const char kRecurringHelp[] =
    "使い方: quilmo-cli [-d フォルダー] recurring [--month YYYY-MM]\n"
    "\n"
    "引去の一覧（ikaktu.txt）を月に記録します（画面の「引去処理」の「実行」と同じ処理）。\n"
    "すでに記録されているものはそのままです。各行の結果と、記録した件数/一覧の行数を出力します。\n"
    "  --month   記録する月（既定は今月。先の月はできません）\n"
    "例: quilmo-cli recurring --month 2024-05\n";

int runRecurring(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) say(o.err, recovered);
  ledger::YearMonth month = ledger::YearMonth::thisMonth();
  if (p.isSet(QStringLiteral("month"))) {
    const auto given = ledger::YearMonth::fromText(p.value(QStringLiteral("month")));
    if (!given) {
      say(o.err, QStringLiteral("--month「%1」は 1990-01 から 2089-12 までの YYYY-MM の年月ではありません").arg(p.value(QStringLiteral("month"))));
      return kCannotRun;
    }
    month = *given;
  }
  const recurring::ListRead list = recurring::readList(book);
  if (!list.notice.isEmpty()) {
    say(o.err, list.notice);
    return kFindings;
  }
  const recurring::RunResult r = recurring::runMonth(book, list.lines, month);
  if (!r.refusal.isEmpty()) {
    say(o.err, r.refusal);
    return kFindings;
  }
  for (const QString& line : r.report) say(o.out, line);
  if (!r.problems.empty()) {
    say(o.err, r.problems.text());
    return kFindings;
  }
  return kOk;
}

}  // namespace

const Command& recurringCommand() {
  static const Command command{QStringLiteral("recurring"),
                               kRecurringHelp,
                               {QCommandLineOption(QStringLiteral("month"), QString(), QStringLiteral("YYYY-MM"))},
                               runRecurring};
  return command;
}

}  // namespace cli
