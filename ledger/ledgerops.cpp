#include "ledger/ledgerops.h"

#include <algorithm>

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/helpers.h"
#include "ledger/journal.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"

namespace ledger {

QString checkedEntries(const QString& fileName, const QString& text, QList<LedgerLineView>* entries) {
  LineReader lines(text);
  EntryLine line;
  qsizetype records = 0;
  QList<LedgerLineView> found;
  while (lines.next(&line)) {
    if (!line.isEntry())
      return QStringLiteral("%1 の %2 行目が読めません（項目数が合いません）").arg(fileName).arg(line.number);
    if (opensQuote(line.text))
      return QStringLiteral("%1 の %2 行目が読めません（引用符が閉じていません）").arg(fileName).arg(line.number);
    if (entries) found.append(line.entry());
    ++records;
  }
  // Read as one text, a quote left open runs across line ends; the records must agree.
  qsizetype fields = 0;
  scanFields(text, [&](QStringView) { ++fields; });
  if (fields % 3 != 0 || fields / 3 != records)
    return QStringLiteral("%1 に読めない行があります（引用符の対応が合いません）").arg(fileName);
  // Every line is one record and no quote runs across a line end, so the fields of the whole text
  // taken three by three are the lines' own: the entries are those entriesFromText gives.
  if (entries) *entries = std::move(found);
  return QString();
}

QString unreadableLineProblem(const QString& fileName, const QString& text) {
  return checkedEntries(fileName, text, nullptr);
}

std::optional<double> balanceBroughtForward(const Book& book, const QString& account, const YearMonth& month,
                                            QString* problem) {
  if (!isTwoDigits(account)) return 0.0;
  const int target = month.index();
  int best = -1;
  QString bestName;
  const QStringList names = listNames(book, [&](const QString& n) {
    const auto parts = parseMonthFileName(n);
    return parts && parts->account == account;
  });
  for (const QString& n : names) {
    const auto fileMonth = parseMonthFileName(n)->month;
    if (fileMonth && fileMonth->index() < target && fileMonth->index() > best) {
      best = fileMonth->index();
      bestName = n;
    }
  }
  if (best < 0) return 0.0;
  const MonthRead before = readMonthForWrite(book, bestName);
  if (!before.ok) {
    if (problem) *problem = before.problem + QStringLiteral("（この月からの繰越額がわかりません）");
    return std::nullopt;
  }
  return monthNet(before.entries);
}

double balanceBroughtForward(const Book& book, const QString& account, const YearMonth& month) {
  return balanceBroughtForward(book, account, month, nullptr).value_or(0.0);
}

namespace {

const QString kBadName = QStringLiteral("口座番号・年・月は2桁の数字で指定してください");

// One month file that receives lines.
struct Target {
  QString account;
  YearMonth month;
  QString name;          // as formed, ".D20"
  QStringList lines;
  bool existed = false;
  QByteArray before;
  QByteArray after;
  // For settleCarryOvers: whether the file as it will be written reads whole, and its entries.
  bool readable = false;
  QList<EntryValue> entries;
};

// Gives each account's later target months, before they are written, the carry-over that the
// roll-forward from the account's earliest target month will give them, so that a month that
// receives lines is written once, not once for the lines and again for its carry-over: the
// roll-forward then finds those months as it would leave them and does not write them again. The
// bytes that end up in every file are the same either way. The first target month keeps its own
// carry-over (the roll-forward starts from it); the walk stops where the roll-forward would (a
// month that cannot be read, this month).
void settleCarryOvers(const Book& book, QList<Target>& targets) {
  const int stop = YearMonth::thisMonth().index();
  QHash<QString, QMap<int, int>> byAccount;  // account -> month index -> target
  for (int i = 0; i < targets.size(); ++i) byAccount[targets[i].account].insert(targets[i].month.index(), i);
  for (auto account = byAccount.cbegin(); account != byAccount.cend(); ++account) {
    const QMap<int, int>& months = account.value();
    if (months.size() < 2) continue;
    const int first = months.firstKey();
    const int last = std::min(months.lastKey(), stop);
    // The net of the first target month as it will be written.
    const Target& start = targets[months.first()];
    if (!start.readable) continue;
    double balance = monthNet(start.entries);
    YearMonth current = start.month;
    for (int index = first + 1; index <= last; ++index) {
      current = current.next();
      MonthRead month;
      Target* target = nullptr;
      if (const auto t = months.constFind(index); t != months.constEnd()) {
        target = &targets[t.value()];
        if (!target->readable) break;
        month.name = target->name;
        month.exists = true;
        month.ok = true;
        month.bytes = target->after;
        month.entries = target->entries;
      } else {
        month = readMonthForWrite(book, *monthFileName(account.key(), current));
        if (!month.ok) break;
      }
      const CarryRewrite rw = rewriteCarryOver(month, current, balance);
      if (target) {
        target->after = rw.bytes;
        // A carry-over line the rewrite appended is one of the month's entries from now on, as
        // reading the file back would find.
        const auto carryOver = [](const EntryValue& e) { return e.carryOver; };
        if (std::none_of(target->entries.cbegin(), target->entries.cend(), carryOver))
          target->entries.append(EntryValue::of(*readLedgerLine(carryOverLine(current, blankOrMinus(balance)))));
      }
      balance = rw.net;
    }
  }
}

// Writes the lines into their month files as one step (see postLines); no roll-forward. With
// `settle`, the carry-overs of the month files are set as the roll-forward that follows sets them.
// `recordFirst`: files the caller changes next in the same operation; once everything is checked,
// they go into the running operation's journal together with the month files, in one flushed
// step, before the first file is written.
bool writeToMonths(const Book& book, const QList<NewLine>& lines, Problems& problems, QList<Target>* done,
                   bool settle = false, const QStringList* recordFirst = nullptr) {
  QList<Target> targets;
  QHash<QString, int> byName;
  // Many lines share a month: its file name is worked out once (keyed by account and month).
  QHash<std::pair<QString, int>, int> byMonth;
  for (const NewLine& l : lines) {
    const std::pair<QString, int> monthKey{l.account, l.month.index()};
    int at = byMonth.value(monthKey, -1);
    if (at < 0) {
      const auto name = monthFileName(l.account, l.month, Ext::Upper);
      if (!name) {
        problems.add(kBadName);
        return false;
      }
      const QString key = name->toLower();
      at = byName.value(key, -1);
      if (at < 0) {
        at = int(targets.size());
        byName.insert(key, at);
        targets.append(Target{l.account, l.month, *name, {}, false, {}, {}});
      }
      byMonth.insert(monthKey, at);
    }
    targets[at].lines.append(l.line);
  }

  // Everything is checked and composed before the first file is touched.
  for (Target& t : targets) {
    QString added;
    qsizetype size = 0;
    for (const QString& line : t.lines) size += line.size() + 2;
    added.reserve(size);
    for (const QString& line : t.lines) {
      added += line;
      added += QLatin1String("\r\n");
    }
    QByteArray addedBytes;
    if (!encodeCp932(added, &addedBytes)) {
      problems.add(QStringLiteral("%1 に書けない文字「%2」があります（Shift-JISにない文字）")
                       .arg(t.name, firstUnencodable(added)));
      return false;
    }
    const MonthRead month = readMonthForWrite(book, t.name);
    if (!month.ok) {
      problems.add(month.problem + QStringLiteral("。このファイルには書き込んでいません。"));
      return false;
    }
    t.existed = month.exists;
    t.before = month.bytes;
    if (settle) {
      // The file reads whole when what it holds does (readMonthForWrite saw to that) and the
      // added lines do.
      QList<LedgerLineView> addedEntries;
      t.readable = checkedEntries(t.name, added, &addedEntries).isEmpty();
      if (t.readable) {
        t.entries = month.entries;
        t.entries.reserve(month.entries.size() + addedEntries.size() + 1);
        for (const LedgerLineView& e : addedEntries) t.entries.append(EntryValue::of(e));
      }
    }
    if (month.exists) {
      t.after = withLineEnd(month.bytes) + addedBytes;
    } else {
      // A new month starts from the balance brought forward, so the months before it count.
      QString problem;
      const auto carried = balanceBroughtForward(book, t.account, t.month, &problem);
      if (!carried) {
        problems.add(problem + QStringLiteral("。何も書き込んでいません。"));
        return false;
      }
      const QString carryLine = carryOverLine(t.month, blankOrMinus(*carried));
      QByteArray first;
      encodeCp932(carryLine + QStringLiteral("\r\n"), &first);
      t.after = first + addedBytes;
      if (t.readable) t.entries.prepend(EntryValue::of(*readLedgerLine(carryLine)));
    }
  }

  if (settle) settleCarryOvers(book, targets);
  if (recordFirst) {
    QStringList names;
    for (const Target& t : targets) names.append(t.name);
    willChange(book, names + *recordFirst);
  }

  for (int i = 0; i < targets.size(); ++i) {
    const WriteResult w = writeBytes(book, targets[i].name, targets[i].after);
    if (w) continue;
    problems.add(w.error);
    // Take back what was already written, so that no half of the set stays behind.
    for (int k = i - 1; k >= 0; --k) {
      if (targets[k].existed) {
        const WriteResult back = writeBytes(book, targets[k].name, targets[k].before);
        if (!back) problems.add(back.error);
      } else if (!removeFile(book, targets[k].name)) {
        problems.add(QStringLiteral("%1 を元に戻せませんでした").arg(targets[k].name));
      }
    }
    return false;
  }
  if (done) *done = targets;
  return true;
}

}  // namespace

bool ensureMonthFile(const Book& book, const QString& account, const YearMonth& month, Problems& problems) {
  const auto name = monthFileName(account, month, Ext::Upper);
  if (!name) {
    problems.add(kBadName);
    return false;
  }
  if (fileExists(book, *name)) return true;
  QString problem;
  const auto carried = balanceBroughtForward(book, account, month, &problem);
  if (!carried) {
    problems.add(problem);
    return false;
  }
  const WriteResult w = writeLines(book, *name, {carryOverLine(month, blankOrMinus(*carried))});
  if (!w) problems.add(w.error);
  return w.ok;
}

bool appendToMonth(const Book& book, const QString& account, const YearMonth& month, const QStringList& lines,
                   Problems& problems) {
  QList<NewLine> all;
  for (const QString& l : lines) all.append(NewLine{account, month, l});
  return writeToMonths(book, all, problems, nullptr);
}

bool postLines(const Book& book, const QList<NewLine>& lines, Problems& problems) {
  if (lines.isEmpty()) return true;
  // Each touched account rolls forward once, from its earliest touched month.
  QStringList accounts;
  QHash<QString, YearMonth> earliest;
  for (const NewLine& l : lines) {
    const auto seen = earliest.constFind(l.account);
    if (seen == earliest.constEnd()) {
      accounts.append(l.account);
      earliest.insert(l.account, l.month);
    } else if (l.month < seen.value()) {
      earliest.insert(l.account, l.month);
    }
  }
  // What the roll-forwards may change is recorded with the month files, before the first write.
  QStringList rolled;
  for (const QString& a : accounts) rolled += rollForwardFiles(a, earliest.value(a));
  QList<Target> targets;
  if (!writeToMonths(book, lines, problems, &targets, true, &rolled)) return false;
  // The roll-forward takes the files just written as they were composed instead of reading them
  // back (it finds the targets' carry-overs already set and rewrites none of them).
  KnownMonths known;
  for (const Target& t : targets) {
    if (!t.readable) continue;
    MonthRead month;
    month.name = t.name;
    month.exists = true;
    month.ok = true;
    month.bytes = t.after;
    month.entries = t.entries;
    known.insert(t.name.toLower(), month);
  }
  for (const QString& a : accounts) rollForward(book, a, earliest.value(a), problems, &known);
  return true;
}

}  // namespace ledger
