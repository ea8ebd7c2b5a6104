#include "settings/settings_logic.h"

#include <QFile>

#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/numbers.h"
#include "ledger/textchecks.h"
#include "ledger/journal.h"

using namespace ledger;

namespace settings {
namespace {

// The box text with every line break as "\n" (a pasted CR LF or lone CR counts as one break).
QString normalised(const QString& boxText) {
  QString t = boxText;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

QString boxTextOf(const QStringList& lines) {
  QString text;
  for (const QString& l : lines) text += l + QLatin1Char('\n');
  return text;
}

QString lineNo(int n) { return QStringLiteral("%1行目").arg(n); }

}  // namespace

int countLineBreaks(const QString& boxText) { return int(normalised(boxText).count(QLatin1Char('\n'))); }

QString toFileText(const QString& boxText) {
  return normalised(boxText).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QStringList completeLines(const QString& boxText) {
  QStringList parts = normalised(boxText).split(QLatin1Char('\n'));
  parts.removeLast();  // the text after the last line break is not a complete line
  return parts;
}

QStringList allLines(const QString& boxText) {
  QStringList parts = normalised(boxText).split(QLatin1Char('\n'));
  if (parts.last().isEmpty()) parts.removeLast();
  return parts;
}

// ---- Loading ----

OptionsContent loadOptions(const ledger::Book& book) {
  OptionsContent c;

  // The account list. When it cannot be read the other two tabs are loaded all the same, so
  // that a save there does not write a budget without its categories.
  const FileLines accounts = readLines(book, kAccountListFile);
  if (accounts.ok)
    c.accounts = boxTextOf(accounts.lines);
  else
    c.notices.append(accounts.error);

  // The category menu: every line goes into the box (so that a faulty line can be mended
  // there); the category names are taken up to the first line without a ",".
  const FileLines menu = readLines(book, kMenuFile);
  if (menu.ok) {
    c.menu = boxTextOf(menu.lines);
    c.menuComplete = true;
    for (const QString& line : menu.lines) {
      const qsizetype comma = line.indexOf(QLatin1Char(','));
      if (comma < 0) {
        c.menuComplete = false;
        break;
      }
      c.categories.append(line.left(comma));
    }
  }
  if (!c.menuComplete) c.notices.append(QStringLiteral("menuna.dat（項目、品目ﾃﾞｰﾀがありません)"));

  // The budget: the amount part of each line (the whole line when it holds no ",").
  const FileLines budget = readLines(book, kBudgetFile);
  if (budget.ok) {
    QStringList amounts;
    for (const QString& line : budget.lines) {
      const qsizetype comma = line.indexOf(QLatin1Char(','));
      amounts.append(comma < 0 ? line : line.mid(comma + 1));
    }
    c.budget = boxTextOf(amounts);
  } else {
    c.notices.append(QStringLiteral("予算を入力してください"));
  }
  return c;
}

// ---- Account list ----

QString accountLimitText(int limit) {
  return QStringLiteral("口座数は") + blankOrMinus(limit) + QStringLiteral("以下にしてください");
}

QString accountListProblem(const QString& boxText, int maxAccount) {
  const int k = countLineBreaks(boxText);
  if (k > maxAccount - 2) return accountLimitText(maxAccount - 2);

  // Every line, the last one too: the main window lists it as an account even without its
  // line break. The transfer partner list splits the file at commas and skips empty lines and
  // leading blanks, so such names would shift the accounts behind them.
  const QStringList lines = allLines(boxText);
  for (int i = 0; i < lines.size(); ++i) {
    const QString& name = lines[i];
    const QString where = lineNo(i + 1);
    if (name.isEmpty())
      return where + QStringLiteral("が空です。口座名を入れるか、その行を削除してください");
    if (name.front() == QLatin1Char(' ') || name.front() == QLatin1Char('\t'))
      return where + QStringLiteral("の口座名「%1」: 口座名の最初に空白は使えません").arg(name);
    if (name.front() == QLatin1Char('"'))
      return where + QStringLiteral("の口座名「%1」: 口座名の最初に「\"」は使えません").arg(name);
    if (name.contains(QLatin1Char(',')))
      return where + QStringLiteral("の口座名「%1」に「,」（カンマ）は使えません").arg(name);
    if (name.contains(QStringLiteral("繰越")))
      return where + QStringLiteral("の口座名「%1」に「繰越」は使えません（振替の行が繰越行と見なされます）").arg(name);
    const QString enc = encodingProblem(name, where + QStringLiteral("の口座名"));
    if (!enc.isEmpty()) return enc;
    if (name == QStringLiteral("現金"))
      return where + QStringLiteral("の口座名「現金」は使えません（現金の口座は最初からあります）");
    const int earlier = int(lines.indexOf(name));
    if (earlier < i)
      return where + QStringLiteral("の口座名「%1」は%2と同じです。口座名は別々にしてください")
                         .arg(name, lineNo(earlier + 1));
  }
  return QString();
}

SaveOutcome saveAccountList(const ledger::Book& book, const QString& boxText, int maxAccount) {
  ledger::Operation op(book, QStringLiteral("口座名の保存"));
  SaveOutcome out;
  out.refusal = accountListProblem(boxText, maxAccount);
  if (!out.refusal.isEmpty()) return out;

  const WriteResult w = writeText(book, kAccountListFile, toFileText(boxText));
  if (!w) {
    out.problems.add(w.error);
    return out;
  }
  out.saved = true;

  // The files of each new account (one whose balance file does not exist). The month file is
  // written first: when it fails, the balance file stays missing and the next save tries again.
  const YearMonth thisMonth = YearMonth::thisMonth();
  const int k = countLineBreaks(boxText);
  for (int i = 1; i <= k; ++i) {
    const QString account = twoDigits(i);
    const QString balance = *balanceFileName(account);
    if (fileExists(book, balance)) continue;
    const QString month = *monthFileName(account, thisMonth, Ext::Upper);
    if (!fileExists(book, month)) {
      const WriteResult m = writeLines(book, month, {carryOverLine(thisMonth, blankOrMinus(0))});
      if (!m) {
        out.problems.add(m.error);
        continue;
      }
    }
    const WriteResult z = writeLines(book, balance, {printForm(0)});
    if (!z) out.problems.add(z.error);
  }
  return out;
}

// ---- Category menu ----

QString menuCountText(int count) {
  return QStringLiteral("行数は16にしてください(現在") + blankOrMinus(count) + QStringLiteral(")");
}

QString categoryMenuProblem(const QString& boxText) {
  const int count = countLineBreaks(boxText);
  if (count != kMenuLines) return menuCountText(count);
  const QStringList lines = allLines(boxText);
  if (lines.size() > kMenuLines)
    return lineNo(kMenuLines + 1) +
           QStringLiteral("（改行のない最後の行）があります。行数は16にしてください");

  QStringList names;
  for (int i = 0; i < lines.size(); ++i) {
    const QString where = lineNo(i + 1);
    const qsizetype comma = lines[i].indexOf(QLatin1Char(','));
    if (comma < 0)
      return where + QStringLiteral("に「,」がありません。項目名の後に「,」を付けてください（品名がなくても必要です）");
    const QString enc = encodingProblem(lines[i], where);
    if (!enc.isEmpty()) return enc;
    if (comma == 0) return where + QStringLiteral("の項目名が空です");
    names.append(lines[i].left(comma));
  }
  // A category's line is found by its name at the start of the line, so no name may be the
  // beginning of another line.
  for (int i = 0; i < names.size(); ++i) {
    for (int j = 0; j < lines.size(); ++j) {
      if (i != j && lines[j].startsWith(names[i]))
        return lineNo(i + 1) + QStringLiteral("の項目名「%1」が%2の始まりと同じです。項目名は別々にしてください")
                                   .arg(names[i], lineNo(j + 1));
    }
  }
  return QString();
}

SaveOutcome saveCategoryMenu(const ledger::Book& book, const QString& boxText) {
  ledger::Operation op(book, QStringLiteral("項目・品目の保存"));
  SaveOutcome out;
  out.refusal = categoryMenuProblem(boxText);
  if (!out.refusal.isEmpty()) return out;
  const WriteResult w = writeText(book, kMenuFile, toFileText(boxText));
  if (!w) {
    out.problems.add(w.error);
    return out;
  }
  out.saved = true;
  return out;
}

// ---- Budget ----

QStringList budgetLines(const QString& boxText, const QStringList& categories) {
  const QStringList amounts = completeLines(boxText);
  QStringList lines;
  for (int n = 0; n < categories.size() && n < amounts.size(); ++n)
    lines.append(categories[n] + QLatin1Char(',') + amounts[n]);
  return lines;
}

SaveOutcome saveBudget(const ledger::Book& book, const QString& boxText, const QStringList& categories, bool menuComplete) {
  ledger::Operation op(book, QStringLiteral("予算の保存"));
  SaveOutcome out;
  if (!menuComplete) {
    out.refusal = QStringLiteral(
        "menuna.datの項目名が読み込めていないため、予算を登録できません。項目名登録を直してから、この画面を開き直してください");
    return out;
  }
  const QStringList amounts = completeLines(boxText);
  for (int n = 0; n < categories.size() && n < amounts.size(); ++n) {
    if (amounts[n].contains(QLatin1Char(','))) {
      out.refusal = lineNo(n + 1) + QStringLiteral("の予算「%1」に「,」（カンマ）は使えません").arg(amounts[n]);
      return out;
    }
    const QString enc = encodingProblem(amounts[n], lineNo(n + 1) + QStringLiteral("の予算"));
    if (!enc.isEmpty()) {
      out.refusal = enc;
      return out;
    }
  }
  const WriteResult w = writeLines(book, kBudgetFile, budgetLines(boxText, categories));
  if (!w) {
    out.problems.add(w.error);
    return out;
  }
  out.saved = true;
  return out;
}

// ---- Help ----

HelpText loadHelpText(const ledger::Book& book, const QString& builtInPath) {
  HelpText h;
  if (fileExists(book, kHelpFile)) {
    const FileText f = readText(book, kHelpFile);
    if (f.ok) {
      h.text = f.text;
      h.fromFile = true;
      return h;
    }
    h.problem = QStringLiteral("ヘルプファイルを読めません: %1\n組み込みのヘルプを表示します。").arg(f.error);
  }
  QFile builtIn(builtInPath);
  if (builtIn.open(QIODevice::ReadOnly)) {
    h.text = QString::fromUtf8(builtIn.readAll());
  } else {
    h.problem += (h.problem.isEmpty() ? QString() : QStringLiteral("\n")) +
                 QStringLiteral("組み込みのヘルプを読めません（%1）").arg(builtIn.errorString());
  }
  return h;
}

}  // namespace settings
