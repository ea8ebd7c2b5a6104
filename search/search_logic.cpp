#include "search/search_logic.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/csv.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/numbers.h"

namespace search {
namespace {

// The category name of a category text: the menu's name of a whole number, else "項目" + number.
QString categoryNameOf(const ledger::CategoryMenu& menu, const QString& categoryText) {
  const double c = ledger::numberReading(categoryText);
  const int n = int(c);
  const QString name = (c == n) ? menu.nameOf(n) : QString();
  return name.isEmpty() ? QStringLiteral("項目") + ledger::zettaiti(c) : name;
}

// Whether the text has only ASCII characters, for which composing changes nothing.
bool isAscii(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x80) return false;
  return true;
}

// Folds products, remembering each product's folded form: a book repeats its products often.
class Folder {
 public:
  const QString& fold(const QString& product) {
    auto it = cache_.constFind(product);
    if (it == cache_.constEnd()) it = cache_.insert(product, foldForMatch(product));
    return it.value();
  }

 private:
  QHash<QString, QString> cache_;
};

// The padded text of a column: `text` followed by blanks up to `width` display columns, where a
// character outside ASCII and half-width katakana takes two.
int displayWidth(const QString& text) {
  int w = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    w += (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
  }
  return w;
}
QString padRight(const QString& text, int width) {
  return text + QString(std::max(0, width - displayWidth(text)), QLatin1Char(' '));
}
QString padLeft(const QString& text, int width) {
  return QString(std::max(0, width - displayWidth(text)), QLatin1Char(' ')) + text;
}

}  // namespace

QString foldForMatch(const QString& text) {
  QString out = isAscii(text) ? text : text.normalized(QString::NormalizationForm_KC);
  out = out.toCaseFolded();
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 0x3041 && u <= 0x3096) c = QChar(char16_t(u + 0x60));
  }
  return out;
}

QString Hit::shownDate() const {
  return QStringLiteral("%1/%2/%3").arg(month.year()).arg(month.mm(), day());
}

QString Hit::isoDate() const {
  return QStringLiteral("%1-%2-%3").arg(month.year()).arg(month.mm(), day());
}

SearchResult searchBook(const ledger::Book& book, const Query& query) {
  SearchResult result;
  if (query.from && query.to && *query.from > *query.to) {
    result.ok = false;
    result.error = QStringLiteral("開始月 %1 が終了月 %2 より後です").arg(query.from->shown(), query.to->shown());
    return result;
  }
  const ledger::AccountList accounts = ledger::AccountList::read(book);
  const ledger::CategoryMenu menu = ledger::CategoryMenu::read(book);
  const QString wanted = foldForMatch(query.text);
  Folder folder;
  QHash<QString, QString> categoryNames;  // by category text, each worked out once

  // One listing of the folder: the month files of the accounts searched, with their month.
  struct MonthFile {
    QString name;
    QString account;
    ledger::YearMonth month;
  };
  static const QRegularExpression monthFile(QStringLiteral("^G(\\d{2})(\\d{4})\\.d20$"),
                                            QRegularExpression::CaseInsensitiveOption);
  QList<MonthFile> files;
  for (const QString& n : ledger::listNames(book, [](const QString& n) { return n.size() == 11; })) {
    const auto m = monthFile.match(n);
    if (!m.hasMatch()) continue;
    const QString account = m.captured(1);
    if (account.toInt() > ledger::koza_max) continue;
    if (query.account && *query.account != account) continue;
    const auto month = ledger::YearMonth::fromYymm(m.captured(2));
    if (!month) continue;  // not a month (MM 00 or 13): no month of the book
    if ((query.from && *month < *query.from) || (query.to && *month > *query.to)) continue;
    files.append({n, account, *month});
  }
  // Month, then account; two names of one file (letter case) cannot both exist on a listing
  // that the store matches without case, but keep the order fixed all the same.
  std::sort(files.begin(), files.end(), [](const MonthFile& a, const MonthFile& b) {
    if (a.month != b.month) return a.month < b.month;
    if (a.account != b.account) return a.account < b.account;
    return a.name < b.name;
  });

  const QString skipped = QStringLiteral("この行は検索に入れていません");
  for (const MonthFile& f : files) {
    const ledger::FileText file = ledger::readText(book, f.name);
    if (!file.ok) {
      result.notices.append(QStringLiteral("%1（このファイルは検索に入れていません）").arg(file.error));
      continue;
    }
    const QString accountName = [&] {
      const QString n = accounts.nameOf(f.account);
      return n.isEmpty() ? QStringLiteral("口座") + f.account : n;
    }();
    const QStringList lines = ledger::splitLines(file.text);
    int entry = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QString& text = lines[i];
      if (text.trimmed().isEmpty()) continue;  // a blank line carries no entry
      const std::optional<ledger::LedgerLine> read = ledger::readLedgerLine(text);
      if (!read) {
        result.notices.append(
            QStringLiteral("%1 の %2 行目が読めません（項目数が合いません）。%3").arg(f.name).arg(i + 1).arg(skipped));
        continue;
      }
      const int thisEntry = entry++;
      const ledger::LedgerLine& line = *read;
      if (line.isCarryOver()) continue;
      if (query.category && ledger::numberReading(line.f2) != *query.category) continue;
      const double amount = ledger::numberReading(line.f3);
      if (query.minAmount && amount < *query.minAmount) continue;
      if (query.maxAmount && amount > *query.maxAmount) continue;
      if (!wanted.isEmpty() && !folder.fold(line.product()).contains(wanted)) continue;
      Hit hit;
      hit.month = f.month;
      hit.account = f.account;
      hit.accountName = accountName;
      auto name = categoryNames.constFind(line.f2);
      if (name == categoryNames.constEnd()) name = categoryNames.insert(line.f2, categoryNameOf(menu, line.f2));
      hit.categoryName = name.value();
      hit.line = line;
      hit.amount = amount;
      hit.fileName = f.name;
      hit.entry = thisEntry;
      result.hits.append(std::move(hit));
      result.total += amount;
    }
  }
  // The files come in month and account order; order each month's hits by day, then account,
  // keeping the lines of one day and account in file order. Small keys are sorted, then the hits
  // are moved into their places.
  struct Key {
    int month;
    int day;
    int account;
    qsizetype at;
  };
  std::vector<Key> keys;
  keys.reserve(result.hits.size());
  for (qsizetype i = 0; i < result.hits.size(); ++i) {
    const Hit& h = result.hits[i];
    const QString d = h.day();
    const int day = d.size() == 2 && d[0].isDigit() && d[1].isDigit() ? d.toInt() : 100;  // odd days last
    keys.push_back({h.month.index(), day, h.account.toInt(), i});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.month != b.month) return a.month < b.month;
    if (a.day != b.day) return a.day < b.day;
    return a.account < b.account;
  });
  QList<Hit> ordered;
  ordered.reserve(result.hits.size());
  for (const Key& k : keys) ordered.append(std::move(result.hits[k.at]));
  result.hits = std::move(ordered);
  return result;
}

QString summaryText(const SearchResult& result) {
  return QStringLiteral("%1 件　合計 %2").arg(result.hits.size()).arg(ledger::zettaiti(result.total));
}

QByteArray resultsCsv(const SearchResult& result) {
  QString out = QStringLiteral("date,account,category,product,amount\r\n");
  for (const Hit& h : result.hits) {
    out += h.isoDate() + QLatin1Char(',') + ledger::csvField(h.accountName) + QLatin1Char(',') +
           ledger::csvField(h.categoryName) + QLatin1Char(',') + ledger::csvField(h.product()) + QLatin1Char(',') +
           ledger::zettaiti(h.amount) + QStringLiteral("\r\n");
  }
  return ledger::csvBytes(out);
}

QStringList resultsText(const SearchResult& result) {
  int accountWidth = 0;
  int categoryWidth = 0;
  int amountWidth = 0;
  for (const Hit& h : result.hits) {
    accountWidth = std::max(accountWidth, displayWidth(h.accountName));
    categoryWidth = std::max(categoryWidth, displayWidth(h.categoryName));
    amountWidth = std::max(amountWidth, displayWidth(ledger::zettaiti(h.amount)));
  }
  QStringList out;
  out.reserve(result.hits.size());
  for (const Hit& h : result.hits)
    out.append(h.shownDate() + QStringLiteral("  ") + padRight(h.accountName, accountWidth) + QStringLiteral("  ") +
               padRight(h.categoryName, categoryWidth) + QStringLiteral("  ") +
               padLeft(ledger::zettaiti(h.amount), amountWidth) + QStringLiteral("  ") + h.product());
  return out;
}

std::optional<ledger::YearMonth> monthFrom(const QString& text, bool* ok) {
  *ok = true;
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const auto month = ledger::YearMonth::fromText(t);
  *ok = month.has_value();
  return month;
}

std::optional<double> amountFrom(const QString& text, bool* ok) {
  *ok = true;
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  static const QRegularExpression form(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  if (form.match(t).hasMatch()) return t.toDouble();
  *ok = false;
  return std::nullopt;
}

std::optional<int> categoryFrom(const ledger::Book& book, const QString& nameOrNumber) {
  const ledger::CategoryMenu menu = ledger::CategoryMenu::read(book);
  const QString t = nameOrNumber.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const QStringList names = menu.names();
  for (int i = 0; i < names.size(); ++i)
    if (names[i] == t) return i + 1;
  static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
  if (digits.match(t).hasMatch() && t.toInt() >= 1 && t.toInt() <= menu.count()) return t.toInt();
  return std::nullopt;
}

std::optional<int> gridRowOf(const ledger::Book& book, const Hit& hit) {
  const ledger::LedgerRead read = ledger::readLedger(book, hit.fileName);
  if (!read.exists) return std::nullopt;
  // The grid shows every entry of a file read to its end (row 1 the last); of a file with an
  // unreadable line it shows the entries before that line under a marker row.
  const qsizetype shown = read.complete ? read.entries.size() : read.wellFormedEntries;
  if (hit.entry >= shown) return std::nullopt;
  const ledger::LedgerLine& now = read.entries[hit.entry];
  if (now.f1 != hit.line.f1 || now.f2 != hit.line.f2 || now.f3 != hit.line.f3) return std::nullopt;
  const int row = int(shown - hit.entry);
  return read.complete ? row : row + 1;
}

}  // namespace search
