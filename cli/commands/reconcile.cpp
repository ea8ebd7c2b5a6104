// quilmo-cli reconcile: records an account's balance on a day as a statement gives it (a paper
// statement, a bank book), and says whether the book agrees; lists and removes kept balances.
// The import keeps a downloaded statement's closing balance the same way; `check` holds the book
// to every kept balance again.
#include <QRegularExpression>
#include <optional>

#include "cli/command.h"
#include "ledger/accounts.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/statementbalances.h"

namespace cli {
namespace {

const char kReconcileHelp[] =
    "使い方: quilmo-cli [-d フォルダー] reconcile --account 口座 --date YYYY-MM-DD --balance 金額\n"
    "       quilmo-cli [-d フォルダー] reconcile --remove --account 口座 --date YYYY-MM-DD\n"
    "       quilmo-cli [-d フォルダー] reconcile [--account 口座]\n"
    "\n"
    "紙の明細や通帳の残高を記録し（明細残高.dat）、帳簿のその日の終わりの残高と合うかを出力します。\n"
    "同じ口座と日付の記録は置き換えます。明細の取り込みも明細の残高を同じように記録します。\n"
    "記録した残高は quilmo-cli check と画面がそのつど確かめ直します。\n"
    "--balance がなければ、記録した残高（--account でその口座だけ）と帳簿が合うかを一覧します。\n"
    "  --balance   円の金額（マイナスはカードの未払いなど。1,234 のようなカンマも書けます）\n"
    "  --remove    その口座と日付の記録を削除します\n"
    "終了コード: 0 すべて合っている、1 合わない残高がある・記録できない、2 指定の誤り\n"
    "例: quilmo-cli reconcile --account 普通預金 --date 2024-05-31 --balance 123456\n";

// Two forms are tried on the trimmed text. For example, "2024/05/31" matches the second, while an
// impossible day such as 2024-02-30 matches neither.
std::optional<QDate> dateOf(const QString& text) {
  for (const QString form : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/MM/dd")}) {
    const QDate d = QDate::fromString(text.trimmed(), form);
    if (d.isValid()) return d;
  }
  return std::nullopt;
}

// There are three modes. With neither --balance nor --remove the run lists kept balances, with
// --remove it deletes one, and otherwise it records one. The result is kCannotRun for option
// errors, kFindings for failed writes or balances that disagree, and kOk otherwise.
int runReconcile(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  const bool listing = !p.isSet(QStringLiteral("balance")) && !p.isSet(QStringLiteral("remove"));
  // --date without --balance or --remove is taken as a forgotten --balance.
  if (listing && p.isSet(QStringLiteral("date"))) {
    say(o.err, QStringLiteral("--balance を指定してください（quilmo-cli reconcile --help）"));
    return kCannotRun;
  }
  // Recording and removing need an account; a listing may go without one.
  if (!listing && !p.isSet(QStringLiteral("account"))) {
    say(o.err, QStringLiteral("--account を指定してください（quilmo-cli reconcile --help）"));
    return kCannotRun;
  }
  beginOn(book, o, !listing);
  // Recording and removing read the account list under the book's writer lock, as the write that
  // follows does: the account a name stands for cannot change in between.
  std::optional<ledger::Operation> op;
  // The operation lasts until the function returns, and its name is replaced below once the action
  // is known.
  if (!listing) op.emplace(book, QStringLiteral("残高の記録"));
  const ledger::AccountList accounts = ledger::AccountList::read(book);
  if (!accounts.ok) {
    say(o.err, accounts.error);
    return kCannotRun;
  }
  // This stays empty when --account is absent, and the listing passes it on empty.
  QString account;
  if (p.isSet(QStringLiteral("account"))) {
    const QString name = p.value(QStringLiteral("account"));
    const auto number = accounts.numberOf(name);
    if (!number) {
      say(o.err, QStringLiteral("口座「%1」がありません（口座名.dat）").arg(name));
      return kCannotRun;
    }
    account = *number;
  }

  if (listing) {
    QString problem;
    const QList<ledger::BalanceComparison> kept = ledger::compareBalances(book, account, &problem);
    // A kept balance that cannot be read ends the listing with kFindings, before anything is
    // printed.
    if (!problem.isEmpty()) {
      say(o.err, problem);
      return kFindings;
    }
    bool allAgree = true;
    for (const ledger::BalanceComparison& c : kept) {
      // One balance that disagrees makes the listing kFindings; an empty list counts as agreeing.
      allAgree = allAgree && c.agrees();
      const ledger::StatementBalance& b = c.expected;
      say(o.out, QStringLiteral("%1（%2）：%3").arg(accounts.nameOf(b.account), ledger::originText(b.origin), c.text()));
    }
    if (kept.isEmpty()) say(o.out, QStringLiteral("記録された残高はありません"));
    return allAgree ? kOk : kFindings;
  }

  if (!p.isSet(QStringLiteral("date"))) {
    say(o.err, QStringLiteral("--date YYYY-MM-DD を指定してください（quilmo-cli reconcile --help）"));
    return kCannotRun;
  }
  const auto date = dateOf(p.value(QStringLiteral("date")));
  if (!date) {
    say(o.err, QStringLiteral("--date「%1」は YYYY-MM-DD の日付ではありません").arg(p.value(QStringLiteral("date"))));
    return kCannotRun;
  }
  if (p.isSet(QStringLiteral("remove"))) {
    // Removing needs the same account and date checks as recording, which is why it comes after
    // the date parse.
    op->setName(QStringLiteral("残高の記録の削除"));
    QString problem;
    if (!ledger::removeStatementBalance(book, account, *date, &problem)) {
      say(o.err, problem);
      return kFindings;
    }
    say(o.out, QStringLiteral("%1 の %2 の残高の記録を削除しました").arg(accounts.nameOf(account), date->toString(QStringLiteral("yyyy/MM/dd"))));
    return kOk;
  }
  const auto yen = ledger::parseYen(p.value(QStringLiteral("balance")));
  if (!yen) {
    say(o.err, QStringLiteral("--balance「%1」は円の金額ではありません").arg(p.value(QStringLiteral("balance"))));
    return kCannotRun;
  }
  // The Hand origin marks a balance recorded here, as opposed to one kept by an import.
  const ledger::StatementBalance kept{account, *date, *yen, ledger::BalanceOrigin::Hand};
  const QString action = QStringLiteral("残高の記録 %1").arg(accounts.nameOf(account));
  op->setName(action);
  QString problem;
  // A record for the same account and date replaces the earlier one.
  if (!ledger::recordStatementBalance(book, kept, action, &problem)) {
    say(o.err, problem);
    return kFindings;
  }
  // The comparison is made after the write, against the book as it now stands.
  const ledger::BalanceComparison c = ledger::compareBalance(book, kept);
  say(o.out, QStringLiteral("%1：%2").arg(accounts.nameOf(account), c.text()));
  return c.agrees() ? kOk : kFindings;
}

}  // namespace

const Command& reconcileCommand() {
  // The command is built once, on the first call, and the same object is returned afterwards.
  static const Command command{QStringLiteral("reconcile"),
                               kReconcileHelp,
                               {QCommandLineOption(QStringLiteral("account"), QString(), QStringLiteral("口座")),
                                QCommandLineOption(QStringLiteral("date"), QString(), QStringLiteral("YYYY-MM-DD")),
                                QCommandLineOption(QStringLiteral("balance"), QString(), QStringLiteral("金額")),
                                QCommandLineOption(QStringLiteral("remove"))},
                               runReconcile};
  return command;
}

}  // namespace cli
