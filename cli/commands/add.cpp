// quilmo-cli add: records one entry through the same steps as the main window's entry.
#include "cli/command.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/ledgerfiles.h"
#include "ledger/newentry.h"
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

// Checks the required options, turns the given names into an entry under the book's operation,
// records it and prints the line written to each month file. Returns kCannotRun for a missing
// option or unreadable lists, kFindings for a refusal or carry-over problems, and kOk otherwise.
int runAdd(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  // An action that a crash cut short is taken back before the book is read, as the window does.
  if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) say(o.err, recovered);
  // --category may be left out of a transfer (--to given): it is then category 15.
  for (const QString required :
       {QStringLiteral("account"), QStringLiteral("category"), QStringLiteral("product"), QStringLiteral("amount")}) {
    // --date is not in this loop; an unset option yields an empty value, which is left for
    // entryFromNames to judge.
    if (!p.isSet(required) && !(required == QStringLiteral("category") && p.isSet(QStringLiteral("to")))) {
      say(o.err, QStringLiteral("--%1 を指定してください（quilmo-cli add --help）").arg(required));
      return kCannotRun;
    }
  }
  ledger::NamedEntry named;
  named.account = p.value(QStringLiteral("account"));
  named.date = p.value(QStringLiteral("date"));
  named.category = p.value(QStringLiteral("category"));
  named.product = p.value(QStringLiteral("product"));
  named.amount = p.value(QStringLiteral("amount"));
  named.partner = p.value(QStringLiteral("to"));
  // The account list and the menu are read under the book's lock, with the entry written after.
  ledger::Operation op(book, QStringLiteral("入力"));
  const ledger::NamedEntryResult given = ledger::entryFromNames(book, named);
  if (!given.entry) {
    // partnerNotTransfer gets its own message ahead of the refusal text, because --to on a
    // category other than 15 or 16 needs that explanation.
    say(o.err, given.partnerNotTransfer ? QStringLiteral("--to は口座間移動（項目15・16）にだけ使えます") : given.refusal);
    // An unreadable account list or menu means the command cannot run at all; any other refusal
    // counts as a finding.
    return given.listsUnreadable ? kCannotRun : kFindings;
  }
  const ledger::NewEntry& e = *given.entry;

  Problems problems;
  // The operation began with the plain name 入力; once the entry is known, its name gains the
  // entry's month, day and product.
  op.setName(QStringLiteral("入力 %1%2%3").arg(e.month->mm(), e.day, e.product));
  const ledger::EntryResult r = ledger::recordEntry(book, e, problems);
  using Outcome = ledger::EntryResult::Outcome;
  // Any outcome but Recorded prints the result message, then a --to hint for NoPartner, then the
  // collected problems. The generic line is added when all of these are empty, so a failure always
  // writes something to stderr.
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
  // Each output line is the account's month file name, resolved in the book, followed by the line
  // written there. For a transfer, the partner's file name is built from e.partner made two
  // digits.
  say(o.out, QStringLiteral("%1: %2").arg(resolveName(book, *monthFileName(r.account, *e.month, Ext::Upper)), lines->line));
  if (lines->transfer)
    say(o.out, QStringLiteral("%1: %2").arg(resolveName(book, *monthFileName(twoDigits(e.partner), *e.month, Ext::Upper)),
                                            lines->partnerLine));
  // The entry is already written at this point, so carry-over problems still give kFindings but do
  // not undo the record.
  if (!problems.empty()) {
    say(o.err, QStringLiteral("記録しましたが、残高の繰越で問題がありました:"));
    for (const QString& p : problems.messages) say(o.err, p);
    return kFindings;
  }
  return kOk;
}

}  // namespace

const Command& addCommand() {
  // Built once, on the first call. Every option has a value name, so each one takes a value, and
  // takesWord stays false because add takes no extra word.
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
