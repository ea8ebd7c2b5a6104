// quilmo-cli undo / redo: takes back the book's newest action, or does the last one taken back
// again, as the window's "元に戻す" and "やり直し" do. The journal is the book's, so the action may
// be one that another program made: the command says which action it took back and, when another
// program made it, which program.
#include "cli/command.h"
#include "ledger/journal.h"

namespace cli {
namespace {

const char kUndoHelp[] =
    "使い方: quilmo-cli [-d フォルダー] undo\n"
    "\n"
    "帳簿の最後の操作（入力、取り込み、戻すなど。画面やほかのプログラムが行ったものも含む）を\n"
    "元に戻し、何を戻したかを出力します。操作のあとでそのファイルが変更されていれば、何も変えずに断ります。\n"
    "例: quilmo-cli undo\n";

const char kRedoHelp[] =
    "使い方: quilmo-cli [-d フォルダー] redo\n"
    "\n"
    "最後に元に戻した操作をやり直し、何をやり直したかを出力します。\n"
    "例: quilmo-cli redo\n";

int runStep(const ledger::Book& book, Output& o, bool redo) {
  if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) say(o.err, recovered);
  // The step is found under the book's lock, after any other program's action under way: the
  // output then names what was taken back.
  const ledger::JournalOutcome r = redo ? ledger::redoNext(book) : ledger::undoLast(book);
  if (!r.ok) {
    say(o.err, r.message);
    return kFindings;
  }
  QString line = QStringLiteral("%1: %2").arg(redo ? QStringLiteral("やり直しました") : QStringLiteral("元に戻しました"), r.action);
  if (!r.program.isEmpty() && r.program != ledger::thisProgram()) line += QStringLiteral("（%1 が行った操作）").arg(r.program);
  say(o.out, line);
  return kOk;
}

int runUndo(const ledger::Book& book, const QCommandLineParser&, Output& o) { return runStep(book, o, false); }
int runRedo(const ledger::Book& book, const QCommandLineParser&, Output& o) { return runStep(book, o, true); }

}  // namespace

const Command& undoCommand() {
  static const Command command{QStringLiteral("undo"), kUndoHelp, {}, runUndo};
  return command;
}

const Command& redoCommand() {
  static const Command command{QStringLiteral("redo"), kRedoHelp, {}, runRedo};
  return command;
}

}  // namespace cli
