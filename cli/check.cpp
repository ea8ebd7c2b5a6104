/*
 * Checks the whole book for the check command and mends what roll-forward can. checkBookOnce reads
 * the settings files and names sync-conflict copies. It then reads every month file through
 * readBook and compares several things: each month's carry-over lines with the previous file's
 * net, each balance file with the latest month up to today, each transfer with its partner line,
 * and each kept statement balance with the book. Each fault becomes a Finding. Each account with a
 * wrong carry-over or balance file gets at most one Mend, which repairBook passes to rollForward.
 */
#include "cli/check.h"

#include "ledger/steadyread.h"
#include "ledger/syncconflicts.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "cli/book.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"
#include "ledger/journal.h"
#include "ledger/statementbalances.h"
#include "recurring/recurring_logic.h"
#include "settings/settings_logic.h"

using namespace ledger;

namespace cli {

QString Finding::text() const {
  // Gives "file:line: what", or "file: what" when line is 0, which stands for the whole file.
  if (line > 0) return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what);
  return QStringLiteral("%1: %2").arg(file, what);
}

namespace {

// A message of the settings checks begins with "N行目"; that N is the finding's line.
Finding fromLineMessage(const QString& file, const QString& message) {
  static const QRegularExpression lead(QStringLiteral("^(\\d+)行目"));
  const auto m = lead.match(message);
  return Finding{file, m.hasMatch() ? m.captured(1).toInt() : 0, message};
}

// Reads a small data file as text; a finding when it cannot be decoded.
std::optional<QString> readSmallFile(const ledger::Book& book, const QString& name, QList<Finding>& findings, bool required) {
  const FileBytes fb = readBytes(book, name);
  // A missing optional file is no finding and counts as no file read.
  if (!fb.exists) {
    if (required) findings.append(Finding{name, 0, QStringLiteral("ファイルがありません")});
    return std::nullopt;
  }
  if (!fb.ok) {
    findings.append(Finding{name, 0, fb.error});
    return std::nullopt;
  }
  QString text;
  if (decodeCp932(fb.bytes, &text)) return text;
  // Lines are split at LF only here; the count starts at 1 and stops at the first line that fails
  // to decode on its own.
  int line = 1;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= fb.bytes.size(); ++i) {
    if (i == fb.bytes.size() || fb.bytes[i] == '\n') {
      if (!decodeCp932(fb.bytes.mid(start, i - start), nullptr)) break;
      start = i + 1;
      ++line;
    }
  }
  findings.append(Finding{resolveName(book, name), line, QStringLiteral("Shift-JIS(CP932)として読めないバイトがあります")});
  return std::nullopt;
}

// The settings window's checks of the account list, the menu and the budget, and the form of
// the recurring list.
void checkSettingsFiles(const ledger::Book& book, QList<Finding>& findings, int& files) {
  const int maxAccount = 32;
  if (const auto text = readSmallFile(book, kAccountListFile, findings, true)) {
    ++files;
    const QString box = QString(*text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (const QString p = settings::accountListProblem(box, maxAccount); !p.isEmpty())
      findings.append(fromLineMessage(kAccountListFile, p));
  }
  int menuLines = -1;
  if (const auto text = readSmallFile(book, kMenuFile, findings, true)) {
    ++files;
    const QString box = QString(*text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (const QString p = settings::categoryMenuProblem(box); !p.isEmpty())
      findings.append(fromLineMessage(kMenuFile, p));
    menuLines = int(splitLines(*text).size());
  }
  if (const auto text = readSmallFile(book, kBudgetFile, findings, false)) {
    ++files;
    const QStringList lines = splitLines(*text);
    for (int i = 0; i < lines.size(); ++i) {
      if (!lines[i].contains(QLatin1Char(',')))
        findings.append(Finding{kBudgetFile, i + 1, QStringLiteral("「項目名,金額」の形ではありません")});
    }
    // The line counts are compared only when the menu file was read; menuLines stays -1 otherwise.
    if (menuLines >= 0 && lines.size() != menuLines)
      findings.append(Finding{kBudgetFile, 0,
                              QStringLiteral("yosan.d20とmenu.datの項目数がちがいます（%1行と%2行）")
                                  .arg(lines.size())
                                  .arg(menuLines)});
  }
  if (const auto text = readSmallFile(book, kRecurringFile, findings, false)) {
    ++files;
    // Each line as the monthly run takes it: a line it cannot process is a finding.
    const QStringList lines = splitLines(*text);
    for (int i = 0; i < lines.size(); ++i) {
      recurring::ListEntry entry;
      if (const QString why = recurring::parseListLine(lines[i], &entry); !why.isEmpty())
        findings.append(Finding{kRecurringFile, i + 1, QStringLiteral("毎月の処理ができません：") + why});
    }
  }
  // The totals and tax-rate files are only checked to be readable and decodable.
  for (const QString& name : {kTotalsFile, kTaxRateFile})
    if (readSmallFile(book, name, findings, false)) ++files;
}

void checkTransfers(const BookContents& book, const AccountList& accounts, QList<Finding>& findings) {
  for (auto it = book.months.cbegin(); it != book.months.cend(); ++it) {
    const QString ownName = accounts.nameOf(it.key());
    for (const MonthFile& f : it.value()) {
      if (!f.readable) continue;
      for (int i = 0; i < f.entries.size(); ++i) {
        const LedgerLineView& e = f.entries[i];
        // Carry-over lines and non-transfer lines have no partner to look for.
        if (!isTransferCategory(e.f2) || e.isCarryOver()) continue;
        auto add = [&](const QString& what) { findings.append(Finding{f.name, f.lineOf[i], what}); };
        const TransferPartner p = transferPartnerOf(e.product(), e.f2, accounts);
        if (!p.hasMarker) {
          add(QStringLiteral("口座間移動の行に相手の口座（「%1」と口座名）がありません").arg(transferMark(p.side)));
          continue;
        }
        if (!p.account) {
          add(QStringLiteral("相手の口座「%1」が口座名.datにありません").arg(p.accountName));
          continue;
        }
        if (ownName.isEmpty()) {
          add(QStringLiteral("口座 %1 が口座名.datにありません").arg(f.account));
          continue;
        }
        const MonthFile* other = book.find(*p.account, f.month.index());
        if (other && !other->readable) continue;  // reported with that file
        const LedgerLine expected = partnerLine(f.month.mm() + e.day().toString(), p.product, p.side, ownName, e.f3.toString());
        // theirs counts the lines in the partner file that match the expected one; a missing
        // partner file leaves it 0.
        int theirs = 0;
        if (other)
          for (const LedgerLineView& o : other->entries)
            if (isPartnerLine(o, expected)) ++theirs;
        // This line's place among the same lines of its own file.
        int mine = 0, place = 0;
        for (int k = 0; k < f.entries.size(); ++k) {
          const LedgerLineView& o = f.entries[k];
          if (o.f1 == e.f1 && numberReading(o.f2) == numberReading(e.f2) && numberReading(o.f3) == numberReading(e.f3)) {
            if (k < i) ++place;
            ++mine;
          }
        }
        // Identical lines are matched in file order. Example: with 3 same lines here and 1
        // matching line in the partner file, the first (place 0) passes, and the other two each
        // get a finding naming 3 and 1.
        if (place < theirs) continue;
        // Without a partner file, the name it would have is given.
        const QString otherName = other ? other->name : *monthFileName(*p.account, f.month);
        if (theirs == 0)
          add(QStringLiteral("口座間移動の相手の行が %1 にありません").arg(otherName));
        else
          add(QStringLiteral("口座間移動の相手の行が足りません（同じ行がこのファイルに%1行、相手の %2 に%3行）")
                  .arg(mine)
                  .arg(otherName)
                  .arg(theirs));
      }
    }
  }
}

}  // namespace

namespace {
CheckResult checkBookOnce(const ledger::Book& book);

// The balances kept from statements (and recorded by hand) against the book's balance of their
// day: one finding for each that the book does not reach, and for each line that is no balance.
void checkStatementBalances(const ledger::Book& book, const AccountList& accounts, CheckResult& r) {
  // Without the statement balances file there is nothing to check, and no file is counted.
  if (!fileExists(book, kStatementBalancesFile)) return;
  ++r.filesChecked;
  const QString name = resolveName(book, kStatementBalancesFile);
  const StatementBalances kept = StatementBalances::read(book);
  if (!kept.ok) {
    r.findings.append(Finding{name, 0, kept.problem});
    return;
  }
  for (const int line : kept.unreadLines)
    r.findings.append(Finding{name, line, QStringLiteral("残高の記録として読めません（口座,YYYY/MM/DD,残高,明細 か 手入力）")});
  for (const StatementBalance& b : kept.balances) {
    const BalanceComparison c = compareBalance(book, b);
    if (c.agrees()) continue;
    // The account's name when the account list has one, else its number.
    const QString account = accounts.nameOf(b.account).isEmpty() ? b.account : accounts.nameOf(b.account);
    r.findings.append(Finding{name, b.line, QStringLiteral("%1：%2").arg(account, c.text())});
  }
}
}  // namespace

CheckResult checkBook(const ledger::Book& book) {
  // checkBookOnce does every read of the check, so readSteadily gets the whole check as one call.
  return readSteadily(book, [&] { return checkBookOnce(book); });
}

namespace {
CheckResult checkBookOnce(const ledger::Book& book) {
  CheckResult r;
  QList<Finding>& findings = r.findings;
  checkSettingsFiles(book, findings, r.filesChecked);
  const AccountList accounts = AccountList::read(book);

  // Copies a file-sync tool left beside the book's files: not read, but named with what to do.
  for (const QString& n : syncConflictCopies(book)) findings.append(Finding{n, 0, syncConflictAdvice()});

  const BookContents contents = readBook(book);
  for (const QString& n : contents.badMonthNames)
    findings.append(Finding{n, 0, QStringLiteral("ファイル名の月が01～12ではありません")});

  const YearMonth today = YearMonth::thisMonth();
  QHash<QString, double> latestNet;       // account -> closing balance of its latest month up to today
  QHash<QString, QString> latestName;
  for (auto it = contents.months.cbegin(); it != contents.months.cend(); ++it) {
    const QList<MonthFile>& list = it.value();
    std::optional<CheckResult::Mend> mend;
    bool latestReadable = false;
    for (int k = 0; k < list.size(); ++k) {
      const MonthFile& f = list[k];
      ++r.filesChecked;
      if (!f.readable) {
        findings.append(Finding{f.name, f.problemLine, f.problem});
      }
      // The list is in month order, so the last file up to this month wins; files of later months
      // never set the latest.
      if (f.month <= today) {
        latestReadable = f.readable;
        latestNet.insert(it.key(), f.net);
        latestName.insert(it.key(), f.name);
      }
      // Carry-over is checked only between two neighbouring readable files of the list; across a
      // gap in months, a file is still compared with the one before it.
      if (k == 0 || !f.readable || !list[k - 1].readable) continue;
      const MonthFile& prev = list[k - 1];
      bool wrong = false;
      bool seen = false;
      for (int i = 0; i < f.entries.size(); ++i) {
        if (!f.entries[i].isCarryOver()) continue;
        seen = true;
        const double carried = numberReading(f.entries[i].f3);
        // Every carry-over line of the month is compared, so a file with two wrong carry-overs
        // gets two findings.
        if (!sameAmount(carried, prev.net)) {
          wrong = true;
          findings.append(Finding{f.name, f.lineOf[i],
                                  QStringLiteral("繰越額 %1 が前の月 %2 の月末残高 %3 と合いません")
                                      .arg(plainForm(carried), prev.name, plainForm(prev.net))});
        }
      }
      if (!seen) {
        wrong = true;
        findings.append(Finding{f.name, 0,
                                QStringLiteral("繰越行がありません（前の月 %1 の月末残高 %2）").arg(prev.name, plainForm(prev.net))});
      }
      // Only the account's first wrong month up to today sets its mend, starting at the month
      // before it; later wrong months add findings only.
      if (wrong && !mend && f.month <= today) mend = CheckResult::Mend{it.key(), prev.month};
    }
    // If the latest month up to today is unreadable, its net is dropped, so the balance file is
    // not compared.
    if (!latestReadable) latestNet.remove(it.key());
    if (mend) r.mends.append(*mend);
  }

  // Each balance file against its account's latest month.
  QStringList balanceAccounts = contents.balanceFiles.keys();
  // An account with a readable latest month but no balance file is added only when the account
  // list names it.
  for (const QString& a : latestNet.keys())
    if (!balanceAccounts.contains(a) && !accounts.nameOf(a).isEmpty()) balanceAccounts.append(a);
  std::sort(balanceAccounts.begin(), balanceAccounts.end());
  for (const QString& a : balanceAccounts) {
    // The name on disk when the file exists, else the one balanceFileName builds.
    const QString name = contents.balanceFiles.value(a, *balanceFileName(a));
    const bool known = latestNet.contains(a);
    const double expected = latestNet.value(a);
    bool stale = false;
    const FileBytes fb = readBytes(book, name);
    ++r.filesChecked;
    if (!fb.exists) {
      findings.append(Finding{name, 0, QStringLiteral("残高ファイルがありません（最新の月 %1 の月末残高 %2）")
                                           .arg(latestName.value(a), plainForm(expected))});
      stale = true;
    } else if (QString text; !fb.ok || !decodeCp932(fb.bytes, &text)) {
      findings.append(Finding{name, 1, fb.ok ? QStringLiteral("Shift-JIS(CP932)として読めないバイトがあります") : fb.error});
    } else if (known) {
      const QString field = firstField(text);
      const double value = numberReading(field);
      // An empty first field counts as a mismatch even when the expected balance is 0.
      if (field.trimmed().isEmpty() || !sameAmount(value, expected)) {
        findings.append(Finding{name, 1, QStringLiteral("残高 %1 が最新の月 %2 の月末残高 %3 と合いません")
                                             .arg(field.trimmed().isEmpty() ? QStringLiteral("(空)") : plainForm(value),
                                                  latestName.value(a), plainForm(expected))});
        stale = true;
      }
    }
    // A stale balance file adds a mend at its latest month only when the carry-over check gave the
    // account none.
    if (stale && known) {
      const bool mended = std::any_of(r.mends.cbegin(), r.mends.cend(), [&](const auto& m) { return m.account == a; });
      const auto parts = parseMonthFileName(latestName.value(a));
      if (!mended && parts && parts->month) r.mends.append(CheckResult::Mend{a, *parts->month});
    }
  }

  checkTransfers(contents, accounts, findings);
  checkStatementBalances(book, accounts, r);
  return r;
}
}  // namespace

RepairResult repairBook(const ledger::Book& book, const CheckResult& check) {
  // op is held until the end, so every mend's roll-forward runs while it exists.
  ledger::Operation op(book, QStringLiteral("繰越の修復"));
  RepairResult out;
  for (const CheckResult::Mend& m : check.mends) {
    // The files the roll-forward may touch, before and after.
    auto snapshot = [&]() {
      QHash<QString, QByteArray> files;
      const QStringList names = listNames(book, [&](const QString& n) {
        const auto parts = parseMonthFileName(n);
        return (parts && parts->account == m.account) || n.compare(*balanceFileName(m.account), Qt::CaseInsensitive) == 0 ||
               n.compare(kScratchFile, Qt::CaseInsensitive) == 0;
      });
      for (const QString& n : names) files.insert(n, readBytes(book, n).bytes);
      return files;
    };
    const QHash<QString, QByteArray> before = snapshot();
    Problems problems;
    rollForward(book, m.account, m.month, problems);
    const QHash<QString, QByteArray> after = snapshot();
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
      if (!before.contains(it.key()) || before.value(it.key()) != it.value()) changed.append(it.key());
    std::sort(changed.begin(), changed.end());
    out.changed += changed;
    out.problems += problems.messages;
  }
  return out;
}

}  // namespace cli
