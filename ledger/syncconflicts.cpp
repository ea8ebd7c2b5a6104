#include "ledger/syncconflicts.h"

#include <QDir>
#include <QRegularExpression>

namespace ledger {

bool isSyncConflictName(const QString& name) {
  static const QRegularExpression pattern(
      QStringLiteral("\\.sync-conflict-|conflicted copy|_conflict-\\d|-conflict-\\d|\\(SFConflict |\\.Conflict(\\.|$)"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern.match(name).hasMatch();
}

QStringList syncConflictCopies(const Book& book) {
  if (book.isNull()) return {};
  QStringList out;
  // Read straight from the folder: these names are not the book's, so the store's listing of its
  // data files is not the place to look.
  for (const QString& n : QDir(book.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (isSyncConflictName(n)) out.append(n);
  out.sort();
  return out;
}

QString syncConflictAdvice() {
  return QStringLiteral("ファイル同期ツールが作った競合コピーです（帳簿のデータとしては読みません）。"
                        "元のファイルと見比べて残したい行を入力し直し、このファイルは削除するか帳簿のフォルダーの外へ移してください");
}

QString syncConflictMessage(const QStringList& copies) {
  if (copies.isEmpty()) return QString();
  return QStringLiteral("帳簿のフォルダーに、ファイル同期ツールが作った競合コピーがあります:\n  %1\n"
                        "これらは帳簿のデータとしては読みません。それぞれ元のファイルと見比べて残したい行を入力し直し、"
                        "競合コピーは削除するか帳簿のフォルダーの外へ移してください。")
      .arg(copies.join(QStringLiteral("\n  ")));
}

}  // namespace ledger
