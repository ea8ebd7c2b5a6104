// quilmo-cli check: looks the whole book over and, with --repair, mends the carry-over chain.
#include <optional>

#include "cli/check.h"
#include "cli/command.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace cli {
namespace {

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

int runCheck(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  const bool repair = p.isSet(QStringLiteral("repair"));
  // A repair writes: an action that a crash cut short is taken back first, as the window does.
  if (repair)
    if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) say(o.err, recovered);
  // Only a repair is a writer: a plain check takes no lock and changes nothing.
  std::optional<ledger::Operation> op;
  if (repair) op.emplace(book, QStringLiteral("繰越の修復（quilmo-cli check --repair）"));
  ledger::setReadOnly(book, !repair);
  CheckResult r = checkBook(book);
  if (!repair)
    for (const ledger::InterruptedAction& i : ledger::interruptedActions(book))
      r.findings.prepend(Finding{i.record, 0, interruptedText(i)});
  if (repair && !r.mends.isEmpty()) {
    const RepairResult fixed = repairBook(book, r);
    for (const QString& f : fixed.changed) say(o.out, QStringLiteral("%1: 繰越処理で書き直しました").arg(f));
    for (const QString& problem : fixed.problems) say(o.out, QStringLiteral("繰越処理: %1").arg(problem));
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

}  // namespace

const Command& checkCommand() {
  static const Command command{QStringLiteral("check"), kCheckHelp, {QCommandLineOption(QStringLiteral("repair"))}, runCheck};
  return command;
}

}  // namespace cli
