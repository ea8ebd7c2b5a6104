/*
 * Implements the recurring list's checks and file work without any window. The pickers are filled
 * by loadPickers and the item functions; a list line is composed and checked by composeLine,
 * appended by addEntry, and removed by deleteEntry, which first compares the file with the lines
 * shown. A run goes from runMonthOfTexts to runMonth, which parses each line with parseListLine,
 * skips lines of other months, asks findEntry whether the account's month file already holds the
 * entry, and only when it does not, posts the account's line (and, for a transfer, the partner's
 * line) through postLines.
 */
#include "recurring/recurring_logic.h"

#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/ledgerops.h"
#include "ledger/numbers.h"
#include "ledger/textchecks.h"
#include "ledger/journal.h"

namespace recurring {

using namespace ledger;

namespace {

// Whether the text is two digits from `low` to `high`.
bool isTwoDigitsIn(const QString& text, int low, int high) {
  // The two-digit test comes first so toInt only reads two digits: "07" against 1 to 12 gives 7
  // and passes, while "7" or "13" fails.
  if (!isTwoDigits(text)) return false;
  const int v = text.toInt();
  return v >= low && v <= high;
}

// "毎月" passes without any number; otherwise "00" and "13" fail.
bool isEntryMonth(const QString& month) { return month == kEveryMonth || isTwoDigitsIn(month, 1, 12); }
bool isDay(const QString& day) { return isTwoDigitsIn(day, 1, 31); }

const QString kMonthRule = QStringLiteral("月は「毎月」か01から12の2桁で指定してください");
const QString kDayRule = QStringLiteral("日は01から31の2桁で指定してください");

// Why an account name cannot stand in a list line (and, for a partner, in a ledger line).
QString nameProblem(const QString& name, const QString& what) {
  // The list's fields are separated by commas, so a comma in a name would shift every later field
  // when parseListLine splits the line.
  if (name.contains(QLatin1Char(',')))
    return QStringLiteral("%1「%2」に「,」があるため登録できません（口座名を直してください）").arg(what, name);
  return encodingProblem(name, what);
}

}  // namespace

PickerLists loadPickers(const ledger::Book& book) {
  PickerLists out;
  // The menu is read before the account list; the first failure returns with ok false and only
  // that file's error.
  const CategoryMenu menu = CategoryMenu::read(book);
  if (!menu.ok) {
    out.error = menu.error + QStringLiteral("\n毎月の一括処理の画面を開けません。");
    return out;
  }
  const AccountList accounts = AccountList::read(book);
  if (!accounts.ok) {
    out.error = accounts.error + QStringLiteral("\n毎月の一括処理の画面を開けません。");
    return out;
  }
  out.ok = true;
  out.categories = menu.names();
  out.accounts = accounts.withCash();
  return out;
}

QStringList monthItems() {
  QStringList items;
  for (int m = 1; m <= 12; ++m) items.append(twoDigits(m));
  return items;
}

QStringList yearItems() {
  QStringList items;
  const int y = today().year();
  // Eleven years around today's year, padded to four digits: in 2024 the items run from "2019" to
  // "2029".
  for (int k = y - 5; k <= y + 5; ++k) items.append(QString::number(k).rightJustified(4, QLatin1Char('0')));
  return items;
}

// "毎月" comes first, so month 01 is at position 1.
QStringList entryMonthItems() { return QStringList{kEveryMonth} + monthItems(); }

QStringList dayItems() {
  QStringList items;
  for (int d = 1; d <= 31; ++d) items.append(twoDigits(d));
  return items;
}

ListRead readList(const ledger::Book& book) {
  ListRead out;
  const FileLines f = readLines(book, kRecurringFile);
  if (f.ok) {
    out.lines = f.lines;
  } else if (f.exists) {
    out.notice = f.error + QStringLiteral("（一覧は表示できません。ファイルはそのままです）");
  }
  return out;
}

bool isTransferPosition(int categoryPosition) {
  // Positions count from 0 and the constants are category numbers, hence the + 1: position 14 is
  // category 15.
  return categoryPosition + 1 == kTransferOutCategory || categoryPosition + 1 == kTransferInCategory;
}

QString accountLabel(int categoryPosition) {
  if (categoryPosition + 1 == kTransferOutCategory) return QStringLiteral("口座↓");
  if (categoryPosition + 1 == kTransferInCategory) return QStringLiteral("口座↑");
  return QStringLiteral("口座");
}

AddOutcome composeLine(const EntryInput& in) {
  AddOutcome out;
  const bool transfer = isTransferPosition(in.category);
  // A position of -1 means the picker's text names no item; this is marked incomplete rather than
  // refused, so the caller does nothing and shows no message.
  if (in.category < 0 || in.account < 0 || (transfer && in.partner < 0)) {
    out.incomplete = true;
    return out;
  }
  // The checks run in this order and stop at the first problem, so only one reason is reported;
  // the partner's name is checked only for a transfer.
  QString problem = nameProblem(in.accountName, QStringLiteral("口座名"));
  if (problem.isEmpty() && transfer) problem = nameProblem(in.partnerName, QStringLiteral("対象口座名"));
  if (problem.isEmpty() && !isEntryMonth(in.month)) problem = kMonthRule;
  if (problem.isEmpty() && !isDay(in.day)) problem = kDayRule;
  if (problem.isEmpty()) problem = productTextProblem(in.product);
  if (problem.isEmpty()) problem = fieldTextProblem(in.amount, QStringLiteral("金額"));
  if (!problem.isEmpty()) {
    out.refusal = problem;
    return out;
  }
  // The account number is the picker's position and the category is position + 1, both as two
  // digits: category position 4 is written "05".
  QStringList fields{twoDigits(in.account), in.accountName, in.month,         in.day,
                     in.product,            twoDigits(in.category + 1), in.amount};
  // Nine fields for a transfer and seven otherwise, as parseListLine expects.
  if (transfer) fields << twoDigits(in.partner) << in.partnerName;
  out.line = fields.join(QLatin1Char(','));
  return out;
}

AddOutcome addEntry(const ledger::Book& book, const EntryInput& in) {
  ledger::Operation op(book, QStringLiteral("引去の追加 %1").arg(in.product));
  AddOutcome out = composeLine(in);
  if (out.incomplete || !out.refusal.isEmpty()) return out;
  // The file is written only after composeLine gave a line; when the write fails, `line` still
  // holds the text but refusal is set.
  const WriteResult w = appendLines(book, kRecurringFile, {out.line});
  if (!w) out.refusal = w.error + QStringLiteral("\n一覧に追加できませんでした。");
  return out;
}

QString deleteEntry(const ledger::Book& book, const QStringList& shown, int index) {
  ledger::Operation op(book, QStringLiteral("引去の削除 %1").arg(shown.value(index)));
  if (index < 0 || index >= shown.size()) return QString();
  const ListRead now = readList(book);
  if (!now.notice.isEmpty()) return now.notice;
  // Comparing the whole file with the lines shown makes sure `index` still names the same line;
  // any change in the meantime refuses the removal.
  if (now.lines != shown)
    return QStringLiteral("%1 は画面を開いた後に変わっています。何も削除していません。画面を開き直してください。")
        .arg(kRecurringFile);
  QStringList rest = shown;
  rest.removeAt(index);
  const WriteResult w = writeLines(book, kRecurringFile, rest);
  if (!w) return w.error + QStringLiteral("\n削除できませんでした（一覧はそのままです）。");
  return QString();
}

QString parseListLine(const QString& line, ListEntry* out) {
  QStringList f;
  splitAtCommas(line, f);
  // Fewer than seven fields is refused; fields beyond those read are ignored.
  if (f.size() < 7) return QStringLiteral("項目が足りません");
  ListEntry e;
  e.account = f[0];
  e.accountName = f[1];
  e.month = f[2];
  e.day = f[3];
  e.product = f[4];
  e.category = f[5];
  e.amount = f[6];
  if (!isTwoDigits(e.account)) return QStringLiteral("口座番号が2桁の数字ではありません");
  if (!isEntryMonth(e.month)) return kMonthRule;
  if (!isDay(e.day)) return kDayRule;
  // The category must read as 01 to 99, so "00" is refused.
  if (!isTwoDigitsIn(e.category, 1, 99)) return QStringLiteral("項目番号が2桁の数字ではありません");
  // Whether the line is a transfer is decided from the category text, not from the number of
  // fields.
  e.transfer = isTransferCategory(e.category);
  if (e.transfer) {
    if (f.size() < 9) return QStringLiteral("口座間移動の相手口座がありません");
    e.partner = f[7];
    e.partnerName = f[8];
    if (!isTwoDigits(e.partner)) return QStringLiteral("相手口座の番号が2桁の数字ではありません");
  }
  QString problem = productTextProblem(e.product);
  if (problem.isEmpty()) problem = fieldTextProblem(e.amount, QStringLiteral("金額"));
  if (!problem.isEmpty()) return problem;
  *out = e;
  return QString();
}

QString accountLedgerLine(const ListEntry& e, const YearMonth& month) {
  // The month's two digits and the day make the date field: for April and day "05" it is "0405".
  const QString mmdd = month.mm() + e.day;
  const QString first =
      e.transfer ? transferFirstField(mmdd, e.product, transferSide(e.category), e.partnerName) : mmdd + e.product;
  return LedgerLine{first, e.category, e.amount}.text();
}

QString partnerLedgerLine(const ListEntry& e, const YearMonth& month) {
  // The partner's line names the entry's own account, so the partner's file shows where the money
  // came from or went.
  return partnerLine(month.mm() + e.day, e.product, transferSide(e.category), e.accountName, e.amount).text();
}

Presence findEntry(const ledger::Book& book, const ListEntry& e, const YearMonth& month, QString* problem) {
  const auto name = monthFileName(e.account, month);
  // monthFileName gives nothing when the account, year or month is not two digits; this counts as
  // an unreadable file.
  if (!name) {
    if (problem) *problem = QStringLiteral("口座番号・年・月は2桁の数字で指定してください");
    return Presence::Unreadable;
  }
  const LedgerRead read = readLedger(book, *name);
  // A missing month file is not a problem: runMonth writes the entry and reports it as new.
  if (!read.exists) return Presence::MissingFile;
  if (!read.complete) {
    if (problem) *problem = read.error.isEmpty() ? QStringLiteral("%1 を読めません").arg(*name) : read.error;
    return Presence::Unreadable;
  }
  // Day, category and amount are compared as numbers, so "05" in the list matches "5" in the
  // ledger.
  const double day = numberReading(e.day);
  const double category = numberReading(e.category);
  const double amount = numberReading(e.amount);
  for (const LedgerLine& l : read.entries) {
    if (numberReading(l.day()) != day) continue;
    if (numberReading(l.f2) != category) continue;
    if (numberReading(l.f3) != amount) continue;
    // The product without a transfer's mark and partner name, whichever the line's category.
    if (splitTransferMark(l.product()).product == e.product) return Presence::Found;
  }
  return Presence::NotFound;
}

std::optional<YearMonth> runMonthOfTexts(const QString& yearText, const QString& monthText, QString* refusal) {
  // Four characters, checked as two pairs of digits, so "2024" passes and "20a4" fails.
  const bool yearForm = yearText.size() == 4 && isTwoDigits(yearText.left(2)) && isTwoDigits(yearText.right(2));
  if (!yearForm) {
    *refusal = QStringLiteral("年は4桁の数字で指定してください");
    return std::nullopt;
  }
  if (!isTwoDigitsIn(monthText, 1, 12)) {
    *refusal = QStringLiteral("月は01から12の2桁で指定してください");
    return std::nullopt;
  }
  // Year and month become one number to compare: 2024 and "03" give 202403, and anything above
  // this month's number is refused.
  const int runNumber = yearText.toInt() * 100 + monthText.toInt();
  const int todayNumber = today().year() * 100 + today().month();
  if (runNumber > todayNumber) {
    *refusal = kFutureMonth;
    return std::nullopt;
  }
  // The files name a year by its last two digits; only years that read back as themselves
  // can be written without landing in another century's month.
  const auto month = YearMonth::of(yearText.toInt(), monthText.toInt());
  // The month is returned as YearMonth::of gave it; refusal is set only when it is empty.
  if (!month) *refusal = QStringLiteral("%1年の月は扱えません（1990年から2089年まで）").arg(yearText);
  return month;
}

RunResult runMonth(const ledger::Book& book, const QStringList& items, const QString& yearText, const QString& monthText) {
  QString refusal;
  // refusal is filled only when the texts are refused, and then goes into an otherwise empty
  // result.
  if (const auto month = runMonthOfTexts(yearText, monthText, &refusal)) return runMonth(book, items, *month);
  RunResult r;
  r.refusal = refusal;
  return r;
}

RunResult runMonth(const ledger::Book& book, const QStringList& items, const YearMonth& month) {
  ledger::Operation op(book, QStringLiteral("引去処理 %1/%2").arg(month.year()).arg(month.mm()));
  RunResult r;
  // The check is repeated here so that this overload refuses a future month even when called
  // directly.
  if (month.isAfterThisMonth()) {
    r.refusal = kFutureMonth;
    return r;
  }

  for (const QString& item : items) {
    // Every line counts, including those refused or skipped for their month.
    ++r.listLines;
    ListEntry e;
    const QString why = parseListLine(item, &e);
    if (!why.isEmpty()) {
      r.report.append(item + QStringLiteral("処理できません：") + why);
      continue;
    }
    // "毎月" lines run in every month; the others run only when their month equals the run month's
    // two digits.
    if (e.month != kEveryMonth && e.month != month.mm()) {
      r.report.append(e.month + QStringLiteral("月の処理はしない"));
      continue;
    }
    QString problem;
    const Presence p = findEntry(book, e, month, &problem);
    // An entry already in the file is not written again, so running the same month twice writes
    // each entry once.
    if (p == Presence::Found) {
      r.report.append(item + QStringLiteral("処理済"));
      continue;
    }
    if (p == Presence::Unreadable) {
      r.report.append(item + QStringLiteral("処理できません：") + problem);
      // An unreadable file goes into the report and into the problems for the message box.
      r.problems.add(problem);
      continue;
    }
    // The account's line and a transfer's partner line go to postLines together in one call.
    QList<NewLine> lines{NewLine{e.account, month, accountLedgerLine(e, month)}};
    if (e.transfer) lines.append(NewLine{e.partner, month, partnerLedgerLine(e, month)});
    Problems posting;
    const bool ok = postLines(book, lines, posting);
    // Posting messages are kept even when the posting succeeded.
    for (const QString& m : posting.messages) r.problems.add(m);
    if (!ok) {
      r.report.append(item + QStringLiteral("書き込めませんでした"));
      continue;
    }
    ++r.written;
    r.report.append(item + (p == Presence::MissingFile ? QStringLiteral("処理中（新規）") : QStringLiteral("処理中")));
  }
  // The summary last: lines written over lines read, each number formatted by blankOrMinus.
  r.report.append(blankOrMinus(r.written) + QLatin1Char('/') + blankOrMinus(r.listLines));
  return r;
}

}  // namespace recurring
