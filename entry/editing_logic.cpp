/*
 * Reads a month file both line by line and as one text, and rewrites single lines of it for the
 * grid's edits, deletions and sorting. Grid rows count from the newest entry: row 1 is the file's
 * last entry. Before writing, each rewrite checks the grid's row count against the file and copies
 * the file to kScratchFile. rewriteRow and deleteRow open a ledger::Operation named for the edit
 * and roll the account forward after writing. A transfer deletion also removes the partner line
 * before any roll-forward.
 */
#include "entry/editing_logic.h"

#include "ledger/accounts.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"
#include "ledger/textchecks.h"
#include "ledger/journal.h"

using namespace ledger;

namespace entry {

namespace {

// Adds the problems an operation met to the messages the user is shown.
void addProblems(Outcome& outcome, const Problems& problems) {
  // Duplicates are skipped, so the same message from two steps, such as two roll-forwards, is
  // shown once.
  for (const QString& m : problems.messages)
    if (!outcome.messages.contains(m)) outcome.messages.append(m);
}

// QStringList::value gives an empty string for a missing column, so a short cells list reads as
// empty fields.
QString cell(const QStringList& cells, int col) { return cells.value(col); }

// The text as the field reader takes a field: without the blanks it begins with.
QString withoutLeadingBlanks(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  return text.mid(i);
}

// Whether a rebuilt line reads back as exactly the three fields it was built from. A comma that
// stood inside a quoted field, or a field that now begins with a double quote, would not.
bool readsBackAs(const QString& line, const QString& first, const QString& category, const QString& amount) {
  // Leading blanks are dropped from the expected category and amount, because the field reader
  // drops them; the first field must match exactly.
  return readFields(line) ==
         QStringList{first, withoutLeadingBlanks(category), withoutLeadingBlanks(amount)};
}

}  // namespace

MonthLines readMonthLines(const ledger::Book& book, const QString& fileName) {
  MonthLines ml;
  ml.fileName = fileName;
  const FileLines f = readLines(book, fileName);
  ml.exists = f.exists;
  if (!f.exists) {
    ml.error = QStringLiteral("%1 がありません").arg(fileName);
    return ml;
  }
  if (!f.ok) {
    ml.error = f.error;
    return ml;
  }
  ml.lines = f.lines;
  for (int i = 0; i < ml.lines.size(); ++i) {
    const QString& line = ml.lines[i];
    // Blank lines get no entry, so entry numbers and file line numbers differ; entryLine maps one
    // to the other.
    if (line.trimmed().isEmpty()) continue;  // a blank line carries no entry
    std::optional<LedgerLine> entry = readLedgerLine(line);
    if (!entry) {
      ml.error = QStringLiteral("%1 の %2 行目が読めません（項目数が合いません）").arg(resolveName(book, fileName)).arg(i + 1);
      return ml;
    }
    // entryLine[k] is the file line of entry k: the lines "a", "", "b" give entryLine {0, 2}.
    ml.entryLine.append(i);
    ml.entries.append(std::move(*entry));
  }
  // The grid reads the file as one text; the line-by-line reading must find the same entries,
  // or rows and lines would not correspond.
  if (entriesFromText(ml.lines.join(QStringLiteral("\r\n"))).entries.size() != ml.entries.size()) {
    ml.error = QStringLiteral("%1 に読めない行があります（引用符の対応が合いません）").arg(resolveName(book, fileName));
    return ml;
  }
  ml.ok = true;
  return ml;
}

WriteResult copy(const ledger::Book& book, const QString& source, const QString& target, int* lineCount) {
  const FileLines f = readLines(book, source);
  if (!f.ok) {
    WriteResult w;
    w.ok = false;
    w.error = f.exists ? f.error : QStringLiteral("%1 がありません").arg(source);
    return w;
  }
  // lineCount is set only when the read succeeds, and may be null.
  if (lineCount) *lineCount = int(f.lines.size());
  return writeLines(book, target, f.lines);
}

namespace {

// Reads the file for a one-line rewrite, checks the grid still matches it and keeps the
// previous content in "file.tmp". Empty when the rewrite must not go ahead.
std::optional<MonthLines> prepareRewrite(const ledger::Book& book, const QString& fileName, int shownRows, Problems& problems) {
  MonthLines ml = readMonthLines(book, fileName);
  if (!ml.ok) {
    problems.add(ml.error);
    return std::nullopt;
  }
  // A negative shownRows skips the comparison with the grid.
  if (shownRows >= 0 && shownRows != ml.entries.size()) {
    problems.add(kStaleGrid);
    return std::nullopt;
  }
  // If this copy fails, nothing is written to the month file.
  const WriteResult backup = copy(book, fileName, kScratchFile);
  if (!backup) {
    problems.add(backup.error + QStringLiteral("\n変更前の内容を残せないため、何も変更していません。"));
    return std::nullopt;
  }
  return ml;
}

}  // namespace

bool replaceLine(const ledger::Book& book, const QString& fileName, int row, const QString& line, int shownRows, Problems& problems) {
  std::optional<MonthLines> ml = prepareRewrite(book, fileName, shownRows, problems);
  if (!ml) return false;
  const int n = int(ml->entries.size());
  // Row 1 is the last entry and row n the first; anything else means the grid no longer matches
  // the file.
  if (row < 1 || row > n) {
    problems.add(kStaleGrid);
    return false;
  }
  QStringList lines = ml->lines;
  // With n = 5, row 1 replaces the file line of entry 4 (the last), and row 5 that of entry 0.
  lines[ml->entryLine[n - row]] = line;
  const WriteResult w = writeLines(book, fileName, lines);
  if (!w) problems.add(w.error);
  return w.ok;
}

bool deleteLine(const ledger::Book& book, const QString& fileName, int fromLast, int shownRows, Problems& problems) {
  std::optional<MonthLines> ml = prepareRewrite(book, fileName, shownRows, problems);
  if (!ml) return false;
  const int n = int(ml->entries.size());
  // fromLast 0 is the last entry: with n = 5 it gives index 4.
  const int index = n - fromLast - 1;  // entry n - fromLast, counted from 1
  if (index < 0 || index >= n) {
    problems.add(kStaleGrid);
    return false;
  }
  QStringList lines = ml->lines;
  // Only the entry's own line goes; blank lines around it stay.
  lines.removeAt(ml->entryLine[index]);
  const WriteResult w = writeLines(book, fileName, lines);
  if (!w) problems.add(w.error);
  return w.ok;
}

QString buildEditedLine(const YearMonth& month, const QStringList& cells) {
  const QString category = cell(cells, 3);
  // An income category takes its amount from column 4, any other from column 2. The first field is
  // the month's two digits, then the day (column 0), then the product (column 1).
  const QString amount = isIncomeCategory(category) ? cell(cells, 4) : cell(cells, 2);
  return LedgerLine{month.mm() + cell(cells, 0) + cell(cells, 1), category, amount}.text();
}

// Gives a message when an amount stands in the column the category does not use, for example an
// income row with column 2 filled. An empty result means there is nothing to say.
QString reenterAmountMessage(const QStringList& cells) {
  if (isIncomeCategory(cell(cells, 3)))
    return cell(cells, 2).isEmpty() ? QString() : QStringLiteral("収入を再入力してください。");
  return cell(cells, 4).isEmpty() ? QString() : QStringLiteral("支出を再入力してください。");
}

// Column 0 is the day, column 1 the product, and any other column an amount. An amount must pass
// the general field check before the amount check.
QString editedTextProblem(int column, const QString& text) {
  switch (column) {
    case 0:
      return fieldTextProblem(text, QStringLiteral("日"));
    case 1:
      return productTextProblem(text);
    default:
      if (const QString p = fieldTextProblem(text, QStringLiteral("金額")); !p.isEmpty()) return p;
      return amountTextProblem(text);
  }
}

Outcome rewriteRow(const ledger::Book& book, const QString& account, const YearMonth& month, int row, int shownRows,
                   const QStringList& cells) {
  // The Operation is created before the checks, so it spans every return below, refusals included.
  ledger::Operation op(book, QStringLiteral("修正 %1%2%3").arg(month.mm(), cells.value(0), cells.value(1)));
  Outcome out;
  if (month.isAfterThisMonth()) {
    out.messages.append(kEditMonthRefused);
    out.beep = true;
    return out;
  }
  if (isTransferCategory(cell(cells, 3))) {
    out.messages.append(kTransferNotEditable);
    return out;
  }
  const auto fileName = monthFileName(account, month, Ext::Upper);
  if (!fileName) {
    out.messages.append(kNoFileName);
    return out;
  }
  const QString line = buildEditedLine(month, cells);
  const QString category = cell(cells, 3);
  // A line that would read back as other fields is refused with a beep before anything is written.
  if (!readsBackAs(line, month.mm() + cell(cells, 0) + cell(cells, 1), category,
                   isIncomeCategory(category) ? cell(cells, 4) : cell(cells, 2))) {
    out.messages.append(kLineNotRewritable);
    out.beep = true;
    return out;
  }
  Problems problems;
  if (!replaceLine(book, *fileName, row, line, shownRows, problems)) {
    addProblems(out, problems);
    out.beep = true;
    return out;
  }
  out.changed = true;
  // The line is already written, so changed stays true even when the roll-forward reports
  // problems.
  rollForward(book, account, month, problems);
  addProblems(out, problems);
  return out;
}

Partner partnerOf(const QStringList& cells, const QStringList& accountList) {
  // The partner gets the opposite transfer category, and marker is this row's own mark. Its amount
  // comes from column 2 for an outgoing row and from column 4 for an incoming one.
  const TransferPartner t = transferPartnerOf(cell(cells, 1), cell(cells, 3), AccountList::fromLines(accountList));
  Partner p;
  p.category = transferCategoryText(oppositeSide(t.side));
  p.marker = QString(transferMark(t.side));
  p.amount = t.side == Transfer::Out ? cell(cells, 2) : cell(cells, 4);
  // Without a marker, only the category, marker and amount are set, and account stays empty.
  if (!t.hasMarker) return p;
  p.hasMarker = true;
  p.product = t.product;
  p.accountName = t.accountName;
  p.account = t.account;
  return p;
}

std::optional<int> findPartnerEntry(const QList<LedgerLine>& entries, const YearMonth& month, const QString& day,
                                    const Partner& partner, const QString& ownName) {
  // A marker equal to the outgoing mark means Out; any other text is taken as In.
  const Transfer side = partner.marker == QString(transferMark(Transfer::Out)) ? Transfer::Out : Transfer::In;
  return findPartnerLine(entries, partnerLine(month.mm() + day, partner.product, side, ownName, partner.amount));
}

namespace {

// Removes the partner line of a transfer row from the other account's month file of the month,
// without rolling that account forward. Returns whether it was removed; adds to `outcome` what
// the user is told otherwise.
bool removePartnerLine(const ledger::Book& book, const YearMonth& month, const QStringList& cells, const QString& ownName,
                       const Partner& partner, Outcome& outcome) {
  auto notDeleted = [&outcome] {
    outcome.background = kPartnerNotDeleted;
    outcome.beep = true;
    return false;
  };
  // A partner with no known account has no file to look in and counts as not deleted.
  const auto fileName = partner.account ? monthFileName(*partner.account, month) : std::nullopt;
  if (!fileName) return notDeleted();
  const MonthLines ml = readMonthLines(book, *fileName);
  // A missing month file means no partner line, and no message is added.
  if (!ml.exists) return notDeleted();
  if (!ml.ok) {
    outcome.messages.append(ml.error + QStringLiteral("\n相手口座の行は削除していません。"));
    return notDeleted();
  }
  const std::optional<int> b = findPartnerEntry(ml.entries, month, cell(cells, 0), partner, ownName);
  if (!b) return notDeleted();
  Problems problems;
  const int n = int(ml.entries.size());
  // b counts from 0 at the first entry, but deleteLine counts from the last: with n = 4 and b = 1,
  // fromLast is 2, which gives index 4 − 2 − 1 = 1 again. prepareRewrite reads the file again and
  // compares it with n.
  if (!deleteLine(book, *fileName, n - (*b + 1), n, problems)) {
    addProblems(outcome, problems);
    return notDeleted();
  }
  return true;
}

}  // namespace

void deleteTransferPartner(const ledger::Book& book, const YearMonth& month, const QStringList& cells,
                           const QString& ownName, const Partner& partner, Outcome& outcome) {
  if (!removePartnerLine(book, month, cells, ownName, partner, outcome)) return;
  Problems problems;
  // removePartnerLine returns true only after finding a file for partner.account, so the account
  // is set here.
  rollForward(book, *partner.account, month, problems);
  addProblems(outcome, problems);
}

Outcome deleteRow(const ledger::Book& book, const DeleteRequest& r) {
  ledger::Operation op(book, QStringLiteral("削除 %1%2%3").arg(r.month.mm(), r.cells.value(0), r.cells.value(1)));
  Outcome out;
  if (r.month.isAfterThisMonth()) {
    out.messages.append(kDeleteMonthRefused);
    out.beep = true;
    return out;
  }
  const auto fileName = monthFileName(r.account, r.month, Ext::Upper);
  if (!fileName) {
    out.messages.append(kNoFileName);
    return out;
  }
  const MonthLines ml = readMonthLines(book, *fileName);
  if (!ml.ok) {
    out.messages.append(ml.error + QStringLiteral("\n削除していません。"));
    out.beep = true;
    return out;
  }
  // The row must still show the line it stands for; otherwise a wrong line would go.
  const int n = int(ml.entries.size());
  // Row 1 is index n − 1, the last entry.
  const int index = n - r.row;  // entry n + 1 - row, counted from 0
  // Besides the row count, the entry at that index must have the row's day, product and category,
  // or the grid is taken as stale.
  if (r.shownRows != n || index < 0 || index >= n || ml.entries[index].day() != cell(r.cells, 0) ||
      ml.entries[index].product() != cell(r.cells, 1) || ml.entries[index].f2 != cell(r.cells, 3)) {
    out.messages.append(kStaleGrid);
    return out;
  }

  const bool transfer = isTransferCategory(cell(r.cells, 3));
  Partner partner;
  if (transfer) {
    const AccountList list = AccountList::read(book);
    // An unreadable account list gives an empty list. A marked transfer is then refused only when
    // its account could not be resolved.
    partner = partnerOf(r.cells, list.ok ? list.names : QStringList());
    if (partner.hasMarker && !partner.account && !list.ok) {
      out.messages.append(list.error + QStringLiteral("\n相手口座がわからないため、削除していません。"));
      out.beep = true;
      return out;
    }
  }

  Problems problems;
  // fromLast r.row − 1 gives index n − r.row, the entry just checked.
  if (!deleteLine(book, *fileName, r.row - 1, r.shownRows, problems)) {
    addProblems(out, problems);
    out.beep = true;
    return out;
  }
  out.changed = true;

  // Both lines of a transfer go before either account rolls forward, so that an interruption
  // in the long roll-forward cannot leave one half of the pair.
  bool partnerRemoved = false;
  if (transfer) {
    if (!partner.hasMarker) {
      out.messages.append(
          QStringLiteral("口座間移動の行ですが、品目に相手の口座名がありません。この行だけを削除しました（相手口座の行は見つかりません）。"));
      out.beep = true;
    } else if (!partner.account) {
      out.messages.append(QStringLiteral("相手口座「%1」は口座名.datにありません。この行だけを削除しました（相手口座の行は削除していません）。")
                              .arg(partner.accountName));
      out.beep = true;
    } else {
      partnerRemoved = removePartnerLine(book, r.month, r.cells, r.accountName, partner, out);
    }
  }
  // The own account rolls forward even when the partner line stayed.
  rollForward(book, r.account, r.month, problems);
  // The partner account rolls forward only if its line was removed, and only once when both lines
  // are in the same account.
  if (partnerRemoved && *partner.account != r.account) rollForward(book, *partner.account, r.month, problems);
  addProblems(out, problems);
  return out;
}

double sortKey(const QString& line) {
  // The key is the four characters after an optional opening quote, the month and day at the
  // line's start: a line beginning "0412" sorts as 412.
  if (line.startsWith(QLatin1Char('"'))) return numberReading(line.mid(1, 4));
  return numberReading(line.left(4));
}

// Each pair is compared once, so n lines take n(n−1)/2 comparisons; 10 lines take 45.
void exchangeSort(QStringList& lines) {
  const qsizetype n = lines.size();
  for (qsizetype p = 0; p + 1 < n; ++p)
    for (qsizetype q = p + 1; q < n; ++q)
      if (sortKey(lines[p]) > sortKey(lines[q])) lines.swapItemsAt(p, q);
}

Outcome sortMonth(const ledger::Book& book, const QString& account, const YearMonth& month) {
  ledger::Operation op(book, QStringLiteral("ソート %1/%2 %3").arg(month.yy(), month.mm(), account));
  Outcome out;
  const auto fileName = monthFileName(account, month);
  if (!fileName) {
    out.messages.append(kNoFileName);
    return out;
  }
  const FileLines f = readLines(book, *fileName);
  if (!f.exists) {
    out.messages.append(QStringLiteral("この月のデータはありません（ソートするものがありません）"));
    return out;
  }
  if (!f.ok) {
    out.messages.append(f.error + QStringLiteral("\nソートしていません。"));
    out.beep = true;
    return out;
  }
  // Above kMaxSortLines lines the file is left as it is, and the user is told in the background
  // message with a beep.
  if (f.lines.size() > kMaxSortLines) {
    out.background = kSortTooMany;
    out.beep = true;
    return out;
  }
  // An empty file is not written, and changed stays false.
  if (f.lines.isEmpty()) return out;
  QStringList lines = f.lines;
  exchangeSort(lines);
  const WriteResult w = writeLines(book, *fileName, lines);
  if (!w) {
    out.messages.append(w.error);
    out.beep = true;
    return out;
  }
  out.changed = true;
  return out;
}

}  // namespace entry
