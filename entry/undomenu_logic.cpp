/*
 * Builds the undo and redo menu captions from the journal step they would take, and the
 * confirmation question for a step made by another program; only undoMenuText checks
 * madeByAnotherProgram, so the caller decides when to ask.
 */
#include "entry/undomenu_logic.h"

namespace entry {

bool madeByAnotherProgram(const ledger::JournalStep& step) {
  return !step.program.isEmpty() && step.program != ledger::thisProgram();
}

QString undoMenuText(const std::optional<ledger::JournalStep>& step, bool redo) {
  const QString caption = redo ? QStringLiteral("やり直し(&R)") : QStringLiteral("元に戻す(&U)");
  // A present step with an empty action also gets the bare caption, so no dangling ": " is shown.
  if (!step || step->action.isEmpty()) return caption;
  QString text = QStringLiteral("%1: %2").arg(caption, step->action);
  // The program name is appended only for another program's step, so this program's steps show
  // just caption and action.
  if (madeByAnotherProgram(*step)) text += QStringLiteral("（%1）").arg(step->program);
  return text;
}

QString anotherProgramQuestion(const ledger::JournalStep& step, bool redo) {
  return QStringLiteral("「%1」は、ほかのプログラム（%2）がこの帳簿に行った操作です。%3か？")
      .arg(step.action, step.program, redo ? QStringLiteral("やり直します") : QStringLiteral("元に戻します"));
}

}  // namespace entry
