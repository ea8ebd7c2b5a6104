#include "ledger/ledgerops.h"

#include <QHash>

#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"

namespace ledger {

QString unreadableLineProblem(const QString& fileName, const QString& text) {
  LineReader lines(text);
  EntryLine line;
  qsizetype records = 0;
  while (lines.next(&line)) {
    if (!line.isEntry())
      return QStringLiteral("%1 の %2 行目が読めません（項目数が合いません）").arg(fileName).arg(line.number);
    if (opensQuote(line.text))
      return QStringLiteral("%1 の %2 行目が読めません（引用符が閉じていません）").arg(fileName).arg(line.number);
    ++records;
  }
  // Read as one text, a quote left open runs across line ends; the records must agree.
  qsizetype fields = 0;
  scanFields(text, [&](QStringView) { ++fields; });
  if (fields % 3 != 0 || fields / 3 != records)
    return QStringLiteral("%1 に読めない行があります（引用符の対応が合いません）").arg(fileName);
  return QString();
}

std::optional<double> balanceBroughtForward(const Book& book, const QString& account, const QString& yy, const QString& mm,
                                            QString* problem) {
  const auto target = monthIndex(yy, mm);
  if (!target || !isTwoDigits(account)) return 0.0;
  int best = -1;
  QString bestName;
  const QStringList names = listNames(book, [&](const QString& n) {
    const auto parts = parseMonthFileName(n);
    return parts && parts->account == account;
  });
  for (const QString& n : names) {
    const auto month = parseMonthFileName(n)->month;
    if (month && month->index() < *target && month->index() > best) {
      best = month->index();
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

double balanceBroughtForward(const Book& book, const QString& account, const QString& yy, const QString& mm) {
  return balanceBroughtForward(book, account, yy, mm, nullptr).value_or(0.0);
}

namespace {

const QString kBadName = QStringLiteral("口座番号・年・月は2桁の数字で指定してください");

// One month file that receives lines.
struct Target {
  QString account, yy, mm;
  QString name;          // as formed, ".D20"
  QStringList lines;
  bool existed = false;
  QByteArray before;
  QByteArray after;
};

// Writes the lines into their month files as one step (see postLines); no roll-forward.
bool writeToMonths(const Book& book, const QList<NewLine>& lines, Problems& problems, QList<Target>* done) {
  QList<Target> targets;
  QHash<QString, int> byName;
  for (const NewLine& l : lines) {
    const auto name = monthFileName(l.account, l.yy, l.mm, Ext::Upper);
    if (!name || !monthIndex(l.yy, l.mm)) {
      problems.add(kBadName);
      return false;
    }
    const QString key = name->toLower();
    if (!byName.contains(key)) {
      byName.insert(key, int(targets.size()));
      targets.append(Target{l.account, l.yy, l.mm, *name, {}, false, {}, {}});
    }
    targets[byName.value(key)].lines.append(l.line);
  }

  // Everything is checked and composed before the first file is touched.
  for (Target& t : targets) {
    QString added;
    for (const QString& line : t.lines) added += line + QStringLiteral("\r\n");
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
    if (month.exists) {
      t.after = withLineEnd(month.bytes) + addedBytes;
    } else {
      // A new month starts from the balance brought forward, so the months before it count.
      QString problem;
      const auto carried = balanceBroughtForward(book, t.account, t.yy, t.mm, &problem);
      if (!carried) {
        problems.add(problem + QStringLiteral("。何も書き込んでいません。"));
        return false;
      }
      QByteArray first;
      encodeCp932(carryOverLine(t.mm, blankOrMinus(*carried)) + QStringLiteral("\r\n"), &first);
      t.after = first + addedBytes;
    }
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

bool ensureMonthFile(const Book& book, const QString& account, const QString& yy, const QString& mm, Problems& problems) {
  const auto name = monthFileName(account, yy, mm, Ext::Upper);
  if (!name || !monthIndex(yy, mm)) {
    problems.add(kBadName);
    return false;
  }
  if (fileExists(book, *name)) return true;
  QString problem;
  const auto carried = balanceBroughtForward(book, account, yy, mm, &problem);
  if (!carried) {
    problems.add(problem);
    return false;
  }
  const WriteResult w = writeLines(book, *name, {carryOverLine(mm, blankOrMinus(*carried))});
  if (!w) problems.add(w.error);
  return w.ok;
}

bool appendToMonth(const Book& book, const QString& account, const QString& yy, const QString& mm, const QStringList& lines,
                   Problems& problems) {
  QList<NewLine> all;
  for (const QString& l : lines) all.append(NewLine{account, yy, mm, l});
  return writeToMonths(book, all, problems, nullptr);
}

bool postLines(const Book& book, const QList<NewLine>& lines, Problems& problems) {
  if (lines.isEmpty()) return true;
  QList<Target> targets;
  if (!writeToMonths(book, lines, problems, &targets)) return false;
  // Each touched account rolls forward once, from its earliest touched month.
  QStringList accounts;
  QHash<QString, std::pair<QString, QString>> earliest;
  for (const Target& t : targets) {
    if (!earliest.contains(t.account)) {
      accounts.append(t.account);
      earliest.insert(t.account, {t.yy, t.mm});
      continue;
    }
    const auto& [y, m] = earliest.value(t.account);
    if (*monthIndex(t.yy, t.mm) < *monthIndex(y, m)) earliest.insert(t.account, {t.yy, t.mm});
  }
  for (const QString& a : accounts) zandaka_kousin(book, a, earliest.value(a).first, earliest.value(a).second, problems);
  return true;
}

}  // namespace ledger
