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
#include "ledger/ledgerfiles.h"
#include "ledger/numbers.h"
#include "ledger/steadyread.h"

namespace search {
namespace {

// The category name of a category number as read: the menu's name of a whole number, else
// "項目" + number.
QString categoryNameOf(const ledger::CategoryMenu& menu, double c) {
  const bool whole = std::fabs(c) < 1e9 && c == std::trunc(c);
  const QString name = whole ? menu.nameOf(int(c)) : QString();
  return name.isEmpty() ? QStringLiteral("項目") + ledger::plainForm(c) : name;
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
  const QString& fold(QStringView product) {
    const QString key = product.toString();
    auto it = cache_.constFind(key);
    if (it == cache_.constEnd()) it = cache_.insert(key, foldForMatch(key));
    return it.value();
  }

 private:
  QHash<QString, QString> cache_;
};

// The padded text of a column: `text` followed by blanks up to `width` display columns, where a
// character outside ASCII and half-width katakana takes two.
int displayWidth(QStringView text) {
  int w = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    w += (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
  }
  return w;
}
void appendBlanks(QString& out, int count) {
  if (count > 0) out.resize(out.size() + count, QLatin1Char(' '));
}

// The number of characters of plainForm(value) (all of them ASCII), without writing it.
int plainWidth(double value) {
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    qint64 whole = static_cast<qint64>(value);
    int w = whole < 0 ? 2 : 1;
    for (whole = whole < 0 ? -whole : whole; whole >= 10; whole /= 10) ++w;
    return w;
  }
  return int(ledger::plainForm(value).size());
}

// Writes "YYYY" + separator + "MM" + separator + day.
void appendDate(QString& out, const Hit& h, QChar separator) {
  const int y = h.month.year();  // 1990..2089: four digits
  const char16_t digits[] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                             char16_t(u'0' + y % 10), separator.unicode(), char16_t(u'0' + h.month.month() / 10),
                             char16_t(u'0' + h.month.month() % 10), separator.unicode()};
  out.append(reinterpret_cast<const QChar*>(digits), 8);
  out += h.line.day();
}

// Writes the text as UTF-8 at `p` (room for three bytes a UTF-16 unit) and returns the end. A
// text with a surrogate, rare in a book read from CP932, is left to Qt's converter.
char* putUtf8(char* p, QStringView text) {
  char* const start = p;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      *p++ = char(u);
    } else if (u < 0x800) {
      *p++ = char(0xC0 | (u >> 6));
      *p++ = char(0x80 | (u & 0x3F));
    } else if (u < 0xD800 || u > 0xDFFF) {
      *p++ = char(0xE0 | (u >> 12));
      *p++ = char(0x80 | ((u >> 6) & 0x3F));
      *p++ = char(0x80 | (u & 0x3F));
    } else {
      const QByteArray bytes = text.toUtf8();
      return std::copy(bytes.cbegin(), bytes.cend(), start);
    }
  }
  return p;
}

// The widths of the text columns: the widest account name, category name and amount. Hits
// share their name texts, so a name is measured again only when it is another text.
struct Columns {
  int account = 0;
  int category = 0;
  int amount = 0;
};
struct WidthMemo {
  const QChar* text = nullptr;
  int width = 0;
  int of(const QString& s) {
    if (s.constData() != text || text == nullptr) {
      text = s.constData();
      width = displayWidth(s);
    }
    return width;
  }
};
Columns columnsOf(const SearchResult& result) {
  Columns w;
  WidthMemo account, category;
  for (const Hit& h : result.hits) {
    w.account = std::max(w.account, account.of(h.accountName));
    w.category = std::max(w.category, category.of(h.categoryName));
    w.amount = std::max(w.amount, plainWidth(h.amount));
  }
  return w;
}

// Writes one result line of the text columns (without its line end) at the end of `out`: the
// line is put together in a buffer of its own and added in one step.
void appendTextLine(QString& out, const Hit& h, const Columns& w, WidthMemo& account, WidthMemo& category,
                    QString& amount) {
  amount.truncate(0);  // keeps its room for the next line
  ledger::appendPlainForm(amount, h.amount);
  const QStringView product = h.line.product();
  const QStringView day = h.line.day();
  const qsizetype most = 8 + day.size() + 2 + h.accountName.size() + std::max(0, w.account) + 2 + h.categoryName.size() +
                         std::max(0, w.category) + 2 + std::max<qsizetype>(w.amount, amount.size()) + 2 + product.size();
  const qsizetype start = out.size();
  out.resize(start + most);
  QChar* p = out.data() + start;
  auto put = [&](QStringView s) {
    std::copy(s.begin(), s.end(), p);
    p += s.size();
  };
  auto blanks = [&](qsizetype n) {
    for (; n > 0; --n) *p++ = QLatin1Char(' ');
  };
  const int y = h.month.year();  // 1990..2089: four digits
  const int m = h.month.month();
  const char16_t date[] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                           char16_t(u'0' + y % 10), u'/', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'/'};
  put(QStringView(date, 8));
  put(day);
  blanks(2);
  put(h.accountName);
  blanks(w.account - account.of(h.accountName) + 2);
  put(h.categoryName);
  blanks(w.category - category.of(h.categoryName) + 2);
  blanks(w.amount - amount.size());
  put(amount);
  blanks(2);
  put(product);
  out.resize(p - out.constData());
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
  QString out;
  appendDate(out, *this, QLatin1Char('/'));
  return out;
}

QString Hit::isoDate() const {
  QString out;
  appendDate(out, *this, QLatin1Char('-'));
  return out;
}

namespace {
SearchResult searchBookOnce(const ledger::Book& book, const Query& query);
}  // namespace

SearchResult searchBook(const ledger::Book& book, const Query& query) {
  return ledger::readSteadily(book, [&] { return searchBookOnce(book, query); });
}

namespace {
SearchResult searchBookOnce(const ledger::Book& book, const Query& query) {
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
  QHash<double, QString> categoryNames;  // by category number as read, each worked out once

  // One listing of the folder: the month files of the accounts searched, with their month.
  struct MonthFile {
    QString name;
    QString account;
    ledger::YearMonth month;
  };
  QList<MonthFile> files;
  for (const QString& n : ledger::listNames(book, [](const QString& n) { return n.size() == 11; })) {
    const auto parts = ledger::parseMonthFileName(n);
    if (!parts || parts->accountNumber > ledger::kMaxAccount) continue;
    if (query.account && *query.account != parts->account) continue;
    if (!parts->month) continue;  // not a month (MM 00 or 13): no month of the book
    const ledger::YearMonth month = *parts->month;
    if ((query.from && month < *query.from) || (query.to && month > *query.to)) continue;
    files.append({n, parts->account, month});
  }
  // Month, then account; two names of one file (letter case) cannot both exist on a listing
  // that the store matches without case, but keep the order fixed all the same.
  std::sort(files.begin(), files.end(), [](const MonthFile& a, const MonthFile& b) {
    if (a.month != b.month) return a.month < b.month;
    if (a.account != b.account) return a.account < b.account;
    return a.name < b.name;
  });

  // The files come in month and account order; each month's hits are put in order by day, then
  // account, keeping the lines of one day and account in file order, as soon as the month is read.
  struct Key {
    int day;
    int account;
    qsizetype at;
    bool operator<(const Key& o) const {
      if (day != o.day) return day < o.day;
      if (account != o.account) return account < o.account;
      return at < o.at;  // file order: the sort is stable without a stable sort
    }
  };
  std::vector<Key> keys;
  std::vector<Hit> moved;
  qsizetype monthStart = 0;
  const auto orderMonth = [&] {
    const qsizetype end = result.hits.size();
    keys.clear();
    for (qsizetype i = monthStart; i < end; ++i) {
      const Hit& h = result.hits[i];
      const QStringView d = h.line.day();
      const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
      const int day = d.size() == 2 && digit(d[0]) && digit(d[1]) ? (d[0].unicode() - u'0') * 10 + (d[1].unicode() - u'0')
                                                                  : 100;  // odd days last
      const int account = (h.account[0].unicode() - u'0') * 10 + (h.account[1].unicode() - u'0');  // two digits
      keys.push_back({day, account, i});
    }
    monthStart = end;
    if (std::is_sorted(keys.begin(), keys.end())) return;
    std::sort(keys.begin(), keys.end());
    moved.clear();
    for (const Key& k : keys) moved.push_back(std::move(result.hits[k.at]));
    std::move(moved.begin(), moved.end(), result.hits.begin() + (end - qsizetype(keys.size())));
  };

  const QString skipped = QStringLiteral("この行は検索に入れていません");
  for (qsizetype fileAt = 0; fileAt < files.size(); ++fileAt) {
    const MonthFile& f = files[fileAt];
    if (fileAt > 0 && files[fileAt - 1].month != f.month) orderMonth();
    const ledger::FileText file = ledger::readText(book, f.name);
    if (!file.ok) {
      result.notices.append(QStringLiteral("%1（このファイルは検索に入れていません）").arg(file.error));
      continue;
    }
    const QString accountName = [&] {
      const QString n = accounts.nameOf(f.account);
      return n.isEmpty() ? QStringLiteral("口座") + f.account : n;
    }();
    ledger::LineReader lines(file.text);
    ledger::EntryLine read;
    int entry = 0;
    while (lines.next(&read)) {
      if (!read.isEntry()) {
        result.notices.append(
            QStringLiteral("%1 の %2 行目が読めません（項目数が合いません）。%3").arg(f.name).arg(read.number).arg(skipped));
        continue;
      }
      const int thisEntry = entry++;
      const ledger::LedgerLineView& line = read.entry();
      if (line.isCarryOver()) continue;
      const double category = ledger::numberReading(line.f2);
      if (query.category && category != *query.category) continue;
      const double amount = ledger::numberReading(line.f3);
      if (query.minAmount && amount < *query.minAmount) continue;
      if (query.maxAmount && amount > *query.maxAmount) continue;
      if (!wanted.isEmpty() && !folder.fold(line.product()).contains(wanted)) continue;
      Hit& hit = result.hits.emplaceBack();
      hit.month = f.month;
      hit.account = f.account;
      hit.accountName = accountName;
      auto name = categoryNames.constFind(category);
      if (name == categoryNames.constEnd()) name = categoryNames.insert(category, categoryNameOf(menu, category));
      hit.categoryName = name.value();
      hit.line = line;
      hit.amount = amount;
      hit.fileName = f.name;
      hit.entry = thisEntry;
      hit.fileText = file.text;
      result.total += amount;
    }
  }
  orderMonth();
  return result;
}
}  // namespace

QString summaryText(const SearchResult& result) {
  return QStringLiteral("%1 件　合計 %2").arg(result.hits.size()).arg(ledger::plainForm(result.total));
}

QByteArray resultsCsv(const SearchResult& result) {
  QString out = QStringLiteral("date,account,category,product,amount\r\n");
  out.reserve(out.size() + result.hits.size() * 48);
  for (const Hit& h : result.hits) {
    appendDate(out, h, QLatin1Char('-'));
    out += QLatin1Char(',');
    ledger::appendCsvField(out, h.accountName);
    out += QLatin1Char(',');
    ledger::appendCsvField(out, h.categoryName);
    out += QLatin1Char(',');
    ledger::appendCsvField(out, h.line.product());
    out += QLatin1Char(',');
    ledger::appendPlainForm(out, h.amount);
    out += QLatin1String("\r\n");
  }
  return ledger::csvBytes(out);
}

QStringList resultsText(const SearchResult& result) {
  const Columns w = columnsOf(result);
  WidthMemo account, category;
  QString amount;
  QStringList out;
  out.reserve(result.hits.size());
  for (const Hit& h : result.hits) {
    QString line;
    appendTextLine(line, h, w, account, category, amount);
    out.append(line);
  }
  return out;
}

QByteArray resultsTextUtf8(const SearchResult& result) {
  // The same columns as resultsText(), written as UTF-8 straight into one buffer: room for the
  // longest the lines can be (three bytes a UTF-16 unit) is set aside first, then cut to size.
  const Columns w = columnsOf(result);
  const qsizetype fixed = 8 + 2 + w.account + 2 + w.category + 2 + 2 + 1;
  qsizetype most = 0;
  for (const Hit& h : result.hits)
    most += fixed + 3 * (h.line.day().size() + h.accountName.size() + h.categoryName.size() + h.line.product().size()) +
            std::max(w.amount, plainWidth(h.amount));
  QByteArray out;
  out.resize(most);
  char* p = out.data();
  const auto blanks = [&](qsizetype n) {
    for (; n > 0; --n) *p++ = ' ';
  };
  WidthMemo account, category;
  QString amount;
  for (const Hit& h : result.hits) {
    const int y = h.month.year();  // 1990..2089: four digits
    const int m = h.month.month();
    const char date[] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10),
                         '/', char('0' + m / 10), char('0' + m % 10), '/'};
    p = std::copy(date, date + 8, p);
    p = putUtf8(p, h.line.day());
    blanks(2);
    p = putUtf8(p, h.accountName);
    blanks(w.account - account.of(h.accountName) + 2);
    p = putUtf8(p, h.categoryName);
    blanks(w.category - category.of(h.categoryName) + 2);
    amount.truncate(0);  // keeps its room for the next line
    ledger::appendPlainForm(amount, h.amount);
    blanks(w.amount - amount.size());
    for (const QChar c : amount) *p++ = char(c.unicode());  // digits, sign, point, exponent: ASCII
    blanks(2);
    p = putUtf8(p, h.line.product());
    *p++ = '\n';
  }
  out.resize(p - out.constData());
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
