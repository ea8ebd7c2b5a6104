#pragma once
// The undo menu's texts. The journal is the book's, so the action that undo would take back may
// be one that another program (the command line, the phone page) made: the menu names that
// program, and the window asks before it takes such an action back.
#include <QString>
#include <optional>

#include "ledger/journal.h"

namespace entry {

// "元に戻す(&U): 入力 0510米", with "（quilmo-cli）" after it when another program made the action;
// the bare caption when there is nothing to undo (or redo).
QString undoMenuText(const std::optional<ledger::JournalStep>& step, bool redo);

// Whether the step was made by another program than this one (a record that names no program,
// written by an earlier version, counts as this program's).
bool madeByAnotherProgram(const ledger::JournalStep& step);

// The question asked before undoing or redoing another program's action.
QString anotherProgramQuestion(const ledger::JournalStep& step, bool redo);

}  // namespace entry
