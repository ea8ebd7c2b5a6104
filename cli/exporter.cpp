#include "cli/exporter.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include "cli/book.h"
#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/csv.h"
#include "ledger/fieldreader.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/numbers.h"
#include "ledger/steadyread.h"

using namespace ledger;

namespace cli {
namespace {

// A name part that hledger and ledger take as one account name: no ":" (it would make a
// sub-account), no ";" (a comment), no tab or double blank (the amount separator), and no
// leading bracket (a virtual posting).
QString accountPart(QString s, const QString& fallback) {
  s.replace(QLatin1Char(':'), QChar(0xFF1A)).replace(QLatin1Char(';'), QChar(0xFF1B)).replace(QLatin1Char('\t'), QLatin1Char(' '));
  s = s.simplified();
  if (s.startsWith(QLatin1Char('(')) || s.startsWith(QLatin1Char('['))) s[0] = s[0] == QLatin1Char('(') ? QChar(0xFF08) : QChar(0xFF3B);
  return s.isEmpty() ? fallback : s;
}

// A transaction description: one line, no comment mark.
QString description(QString s) {
  s.replace(QLatin1Char(';'), QChar(0xFF1B)).replace(QLatin1Char('\t'), QLatin1Char(' '));
  return s.simplified();
}

// The date of a ledger line of a month file: the file's year and month, the line's day; a day
// the month does not have is taken as the month's nearest day.
QDate lineDate(const MonthFile& f, const LedgerLineView& e, bool* clamped) {
  const QDate first(f.month.year(), f.month.month(), 1);
  const int day = int(numberReading(e.day()));
  const int fixed = qBound(1, day, first.daysInMonth());
  if (clamped) *clamped = fixed != day || e.day().size() != 2;
  return first.addDays(fixed - 1);
}

QString isoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

struct Names {
  AccountList accounts;
  CategoryMenu menu;
  QString asset(const QString& account) const {
    return QStringLiteral("assets:") + accountPart(accounts.nameOf(account), QStringLiteral("口座") + account);
  }
  QString categoryName(QStringView categoryText) const {
    const double c = numberReading(categoryText);
    const int n = int(c);
    const QString name = (c == n) ? menu.nameOf(n) : QString();
    return name.isEmpty() ? QStringLiteral("項目") + plainForm(c) : name;
  }
};

// The signed amount of a line for its account: income (1, 16) adds, all else subtracts.
double signedAmount(const LedgerLineView& e) {
  const double a = numberReading(e.f3);
  return isIncomeCategory(e.f2) ? a : -a;
}

}  // namespace

namespace {
QString exportJournalOnce(const ledger::Book& book, const ExportRange& range);
}  // namespace

QString exportJournal(const ledger::Book& book, const ExportRange& range) {
  return ledger::readSteadily(book, [&] { return exportJournalOnce(book, range); });
}

namespace {
QString exportJournalOnce(const ledger::Book& book, const ExportRange& range) {
  Names names{AccountList::read(book), CategoryMenu::read(book)};
  const BookContents contents = readBook(book, range.from, range.to);
  QString out;
  auto posting = [&](const QString& account, double amount) {
    out += QStringLiteral("    ") + account + QStringLiteral("  ") + plainForm(amount) + QLatin1Char('\n');
  };
  auto head = [&](const QDate& d, const QString& text, const QString& comment = QString()) {
    out += isoDate(d) + QLatin1Char(' ') + description(text);
    if (!comment.isEmpty()) out += QStringLiteral("  ; ") + comment;
    out += QLatin1Char('\n');
  };
  const QString opening = QStringLiteral("equity:開始残高");

  // Pair every transfer-out line with one partner line (the deletion's exact match); a line
  // left without one keeps its account's balance through an equity account.
  QSet<QString> paired;  // "file#entry" of partner lines taken by a pair
  QHash<QString, QPair<QString, int>> partnerOf;  // "file#entry" of a 15 line -> partner
  for (auto it = contents.months.cbegin(); it != contents.months.cend(); ++it) {
    const QString ownName = names.accounts.nameOf(it.key());
    for (const MonthFile& f : it.value()) {
      if (!f.readable) continue;
      for (int i = 0; i < f.entries.size(); ++i) {
        const LedgerLineView& e = f.entries[i];
        if (numberReading(e.f2) != kTransferOutCategory || e.isCarryOver() || ownName.isEmpty()) continue;
        const TransferPartner p = transferPartnerOf(e.product(), e.f2, names.accounts);
        if (!p.hasMarker || !p.account) continue;
        const MonthFile* other = contents.find(*p.account, f.month.index());
        if (!other || !other->readable) continue;
        const LedgerLine expected = partnerLine(f.month.mm() + e.day().toString(), p.product, p.side, ownName, e.f3.toString());
        for (int k = 0; k < other->entries.size(); ++k) {
          const QString key = other->name + QLatin1Char('#') + QString::number(k);
          if (paired.contains(key) || !isPartnerLine(other->entries[k], expected)) continue;
          paired.insert(key);
          partnerOf.insert(f.name + QLatin1Char('#') + QString::number(i), {*p.account, k});
          break;
        }
      }
    }
  }

  out += QStringLiteral("; QUILMO の家計簿から書き出した仕訳帳\n\n");
  for (auto it = contents.months.cbegin(); it != contents.months.cend(); ++it) {
    const QString& account = it.key();
    const QString asset = names.asset(account);
    bool first = true;
    double previousNet = 0.0;
    for (const MonthFile& f : it.value()) {
      const QDate monthStart(f.month.year(), f.month.month(), 1);
      if (!f.readable) {
        // The next readable month is not a new start: its carry-over is adjusted against the
        // balance posted so far, so that the opening balance is not counted twice.
        out += QStringLiteral("; %1 は読めないため書き出していません\n\n").arg(f.name);
        continue;
      }
      // The carry-over: the opening balance of the first month; later, only where it differs
      // from the month before, an adjustment so that the balance stays the book's.
      double carried = 0.0;
      for (const LedgerLineView& e : f.entries)
        if (e.isCarryOver()) carried += signedAmount(e);
      const double adjust = first ? carried : carried - previousNet;
      if (first || !sameAmount(adjust, 0.0)) {
        if (!sameAmount(adjust, 0.0) || first) {
          head(monthStart, first ? QStringLiteral("開始残高") : QStringLiteral("繰越の調整"));
          posting(asset, adjust);
          out += QStringLiteral("    ") + (first ? opening : QStringLiteral("equity:繰越の調整")) + QLatin1Char('\n');
          out += QLatin1Char('\n');
        }
      }
      first = false;
      previousNet = f.net;

      for (int i = 0; i < f.entries.size(); ++i) {
        const LedgerLineView& e = f.entries[i];
        if (e.isCarryOver()) continue;
        bool clamped = false;
        const QDate d = lineDate(f, e, &clamped);
        const QString comment = clamped ? QStringLiteral("元の日付 %1").arg(e.f1.left(4)) : QString();
        const double c = numberReading(e.f2);
        const double amount = numberReading(e.f3);
        const QString key = f.name + QLatin1Char('#') + QString::number(i);
        if (c == kTransferOutCategory || c == kTransferInCategory) {
          if (c == kTransferInCategory && paired.contains(key)) continue;  // written with its pair
          const Transfer side = c == kTransferOutCategory ? Transfer::Out : Transfer::In;
          const TransferMark mark = splitTransferMark(e.product(), side);
          head(d, mark.found ? mark.product + QLatin1Char(' ') + transferMark(side) + mark.accountName : e.product().toString(),
               comment);
          if (const auto pit = partnerOf.constFind(key); pit != partnerOf.constEnd()) {
            posting(names.asset(pit->first), amount);
            out += QStringLiteral("    ") + asset + QLatin1Char('\n');
          } else {
            posting(asset, signedAmount(e));
            out += QStringLiteral("    equity:相手のない移動\n");
          }
        } else if (c == kIncomeCategory) {
          head(d, e.product().toString(), comment);
          posting(asset, amount);
          out += QStringLiteral("    income:") + accountPart(e.product().toString(), names.categoryName(e.f2)) + QLatin1Char('\n');
        } else {
          head(d, e.product().toString(), comment);
          posting(QStringLiteral("expenses:") + accountPart(names.categoryName(e.f2), QStringLiteral("項目")), amount);
          out += QStringLiteral("    ") + asset + QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
      }
    }
  }
  return out;
}
}  // namespace

namespace {
QByteArray exportCsvOnce(const ledger::Book& book, const ExportRange& range);
}  // namespace

QByteArray exportCsv(const ledger::Book& book, const ExportRange& range) {
  return ledger::readSteadily(book, [&] { return exportCsvOnce(book, range); });
}

namespace {
QByteArray exportCsvOnce(const ledger::Book& book, const ExportRange& range) {
  Names names{AccountList::read(book), CategoryMenu::read(book)};
  const BookContents contents = readBook(book, range.from, range.to);
  QString out = QStringLiteral("date,account,category,product,amount\r\n");
  auto row = [&](const QDate& d, const QString& account, const QString& category, QStringView product, double amount) {
    out += isoDate(d);
    out += QLatin1Char(',');
    appendCsvField(out, account);
    out += QLatin1Char(',');
    appendCsvField(out, category);
    out += QLatin1Char(',');
    appendCsvField(out, product);
    out += QLatin1Char(',');
    appendPlainForm(out, amount);
    out += QLatin1String("\r\n");
  };
  for (auto it = contents.months.cbegin(); it != contents.months.cend(); ++it) {
    const QString accountName = names.accounts.nameOf(it.key()).isEmpty() ? QStringLiteral("口座") + it.key()
                                                                          : names.accounts.nameOf(it.key());
    bool first = true;
    for (const MonthFile& f : it.value()) {
      if (!f.readable) continue;
      for (const LedgerLineView& e : f.entries) {
        const bool carry = e.isCarryOver();
        if (carry && !first) continue;
        row(lineDate(f, e, nullptr), accountName, carry ? QStringLiteral("繰越") : names.categoryName(e.f2), e.product(),
            signedAmount(e));
      }
      first = false;
    }
  }
  return csvBytes(out);
}
}  // namespace

}  // namespace cli
