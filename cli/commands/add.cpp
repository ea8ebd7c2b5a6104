// quilmo-cli add: records one entry through the same steps as the main window's entry.
#include <QDate>
#include <QRegularExpression>

#include "cli/command.h"
#include "ledger/newentry.h"
#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/ledgerfiles.h"
#include "ledger/numbers.h"
#include "ledger/problems.h"

using namespace ledger;

namespace cli {
namespace {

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

int runAdd(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  // An action that a crash cut short is taken back before the book is read, as the window does.
  if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) say(o.err, recovered);
  // --category may be left out of a transfer (--to given): it is then category 15.
  for (const QString required :
       {QStringLiteral("account"), QStringLiteral("category"), QStringLiteral("product"), QStringLiteral("amount")}) {
    if (!p.isSet(required) && !(required == QStringLiteral("category") && p.isSet(QStringLiteral("to")))) {
      say(o.err, QStringLiteral("--%1 を指定してください（quilmo-cli add --help）").arg(required));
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
  const QString accountName = p.value(QStringLiteral("account"));
  const auto account = accounts.numberOf(accountName);
  if (!account) return refuse(QStringLiteral("口座「%1」がありません（口座名.dat）").arg(accountName));

  // The date: today when not given.
  QDate date = ledger::today();
  if (p.isSet(QStringLiteral("date"))) {
    const QString text = p.value(QStringLiteral("date"));
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!form.match(text).hasMatch() || !date.isValid())
      return refuse(QStringLiteral("日付「%1」は YYYY-MM-DD の形の正しい日付ではありません").arg(text));
    if (date.year() < 1990 || date.year() > 2089)
      return refuse(QStringLiteral("日付「%1」: 年は1990～2089の間で指定してください").arg(text));
  }

  // The category: a menu name, or its number as the window's number field takes it.
  QString category;
  const bool partnerGiven = p.isSet(QStringLiteral("to"));
  if (p.isSet(QStringLiteral("category"))) {
    const QString given = p.value(QStringLiteral("category"));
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

  ledger::NewEntry e;
  e.month = ledger::YearMonth::of(date.year(), date.month());
  e.day = twoDigits(date.day());
  e.product = p.value(QStringLiteral("product"));
  e.category = category;
  QString problem;
  const auto amount = ledger::evaluateAmount(p.value(QStringLiteral("amount")), &problem);
  if (!amount) return refuse(problem);
  e.amount = *amount;
  e.account = account->toInt();
  e.accountName = accounts.withCash().value(e.account);
  if (partnerGiven) {
    const QString partnerName = p.value(QStringLiteral("to"));
    const auto partner = accounts.numberOf(partnerName);
    if (!partner) return refuse(QStringLiteral("口座「%1」がありません（口座名.dat）").arg(partnerName));
    e.partner = partner->toInt();
    e.partnerName = accounts.withCash().value(e.partner);
  }

  Problems problems;
  ledger::Operation op(book, QStringLiteral("入力 %1%2%3").arg(e.month->mm(), e.day, e.product));
  const ledger::EntryResult r = ledger::recordEntry(book, e, problems);
  using Outcome = ledger::EntryResult::Outcome;
  if (r.outcome != Outcome::Recorded) {
    QStringList lines;
    if (!r.message.isEmpty()) lines.append(r.message);
    if (r.outcome == Outcome::NoPartner) lines.append(QStringLiteral("口座間移動には --to で相手の口座を指定してください"));
    lines += problems.messages;
    if (lines.isEmpty()) lines.append(QStringLiteral("記録できませんでした"));
    for (const QString& l : lines) say(o.err, l);
    return kFindings;
  }
  const auto lines = ledger::formEntryLines(e);
  say(o.out, QStringLiteral("%1: %2").arg(resolveName(book, *monthFileName(r.account, *e.month, Ext::Upper)), lines->line));
  if (lines->transfer)
    say(o.out, QStringLiteral("%1: %2").arg(resolveName(book, *monthFileName(twoDigits(e.partner), *e.month, Ext::Upper)),
                                            lines->partnerLine));
  if (!problems.empty()) {
    say(o.err, QStringLiteral("記録しましたが、残高の繰越で問題がありました:"));
    for (const QString& p : problems.messages) say(o.err, p);
    return kFindings;
  }
  return kOk;
}

}  // namespace

const Command& addCommand() {
  static const Command command{QStringLiteral("add"),
                               kAddHelp,
                               {QCommandLineOption(QStringLiteral("account"), QString(), QStringLiteral("口座")),
                                QCommandLineOption(QStringLiteral("date"), QString(), QStringLiteral("YYYY-MM-DD")),
                                QCommandLineOption(QStringLiteral("category"), QString(), QStringLiteral("項目")),
                                QCommandLineOption(QStringLiteral("product"), QString(), QStringLiteral("品目")),
                                QCommandLineOption(QStringLiteral("amount"), QString(), QStringLiteral("式")),
                                QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("口座"))},
                               runAdd};
  return command;
}

}  // namespace cli
