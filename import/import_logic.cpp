#include "import/import_logic.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/journal.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/ledgerops.h"
#include "ledger/newentry.h"
#include "ledger/numbers.h"
#include "ledger/statementbalances.h"
#include "ledger/textchecks.h"
#include "ledger/yearmonth.h"

namespace importing {

namespace {

// The key of the duplicate match: the month, the day, money in or out, the amount.
struct DupKey {
  int month = 0;  // YearMonth::index()
  int day = 0;
  bool in = false;
  qint64 amount = 0;
  bool operator==(const DupKey&) const = default;
};
size_t qHash(const DupKey& k, size_t seed = 0) { return qHashMulti(seed, k.month, k.day, k.in, k.amount); }

}  // namespace

// What planImport read from the book.
struct BookFacts {
  QString account;
  QString accountName;
  ledger::AccountList accounts;
  int menuCount = 0;
  QStringList categoryNames;
  std::optional<int> defaultOut;  // the category of money out and refunds without a better one
  // The account's lines in the months the statement touches, by duplicate key (see dupKey), each
  // with its product.
  QHash<DupKey, QStringList> existing;
  // Month files that cannot be written, by account + YYMM, with the reason.
  QHash<QString, QString> unreadable;
};

namespace {

using statement::Direction;

// Whether money of this direction comes into the account.
bool isMoneyIn(Direction d) { return d != Direction::Out; }

QString monthKey(const QString& account, const QString& yymm) { return account + yymm; }

// A category a line may be put into directly: a line of the menu, not a transfer line.
bool isPlainCategory(int category, int menuCount) {
  return category >= 1 && category <= menuCount && category != ledger::kTransferOutCategory &&
         category != ledger::kTransferInCategory;
}

// The category number a ledger line's category text holds, when it is a whole number.
std::optional<int> categoryNumber(QStringView text) {
  const double v = ledger::numberReading(text);
  if (!std::isfinite(v) || v != std::floor(v) || v < 1 || v > 99) return std::nullopt;
  return int(v);
}

// A book line's product in the form statement products have. Lines typed in the book have no
// comma and hold only CP932 characters; only half-width katakana need productOf.
QString bookProductKey(QStringView product) {
  for (const QChar c : product)
    if (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) return statement::productOf(product.toString());
  return product.trimmed().toString();
}

// The most recent line of a product: its month, day and place in the reading order.
struct Learned {
  int month = -1;
  int day = -1;
  qint64 seq = -1;
  int category = 0;
  bool newerThan(const Learned& o) const {
    if (month != o.month) return month > o.month;
    if (day != o.day) return day > o.day;
    return seq > o.seq;
  }
};

// A month file of the listing.
struct MonthFileRef {
  QString name;
  QString account;
  ledger::YearMonth month;
};

// The month files of the book's folder (one listing), by month, then account.
QList<MonthFileRef> listMonthFiles(const ledger::Book& book) {
  static const QRegularExpression pattern(QStringLiteral("^G(\\d{2})(\\d{4})\\.d20$"),
                                          QRegularExpression::CaseInsensitiveOption);
  QList<MonthFileRef> files;
  for (const QString& n : ledger::listNames(book, [](const QString& n) { return n.size() == 11; })) {
    const auto m = pattern.match(n);
    if (!m.hasMatch()) continue;
    const auto month = ledger::YearMonth::fromYymm(m.captured(2));
    if (!month) continue;
    files.append({n, m.captured(1), *month});
  }
  std::sort(files.begin(), files.end(), [](const MonthFileRef& a, const MonthFileRef& b) {
    if (a.month != b.month) return a.month < b.month;
    if (a.account != b.account) return a.account < b.account;
    return a.name < b.name;
  });
  return files;
}

// What a reading of month files is for.
struct ScanRequest {
  QString account;               // the account imported into
  QSet<QString> dupMonths;       // its months (YYMM) whose lines the duplicate match needs
  const QSet<QString>* wanted = nullptr;  // the statement's products (learning); null: no learning
};

// Reads the month files: which cannot be written, the account's lines for the duplicate match,
// and (when asked) the most recent category of each wanted product.
void scanMonths(const ledger::Book& book, const QList<MonthFileRef>& files, const ScanRequest& request, BookFacts& facts,
                QHash<QString, Learned>* learned) {
  qint64 seq = 0;
  for (const MonthFileRef& f : files) {
    const bool dupFile = f.account == request.account && request.dupMonths.contains(f.month.yymm());
    const ledger::FileText file = ledger::readText(book, f.name);
    if (!file.ok) {
      facts.unreadable.insert(monthKey(f.account, f.month.yymm()), file.error);
      continue;
    }
    // The lines as views into the decoded text (blank lines passed over), each split into its
    // fields once: no string of its own per line or field.
    ledger::LineReader reader(file.text);
    ledger::EntryLine entry;
    bool bad = false;
    while (reader.next(&entry)) {
      if (!entry.isEntry() || ledger::opensQuote(entry.text)) {
        bad = true;
        continue;
      }
      const ledger::LedgerLineView* line = &entry.entry();
      if (line->isCarryOver()) continue;
      ++seq;
      if (dupFile) {
        const QStringView d = line->day();
        const double a = ledger::numberReading(line->f3);
        if (d.size() == 2 && d[0].isDigit() && d[1].isDigit() && std::isfinite(a) && a == std::floor(a) &&
            std::fabs(a) < 1e15) {
          const bool in = ledger::isIncomeCategory(line->f2) ? a >= 0 : a < 0;
          facts.existing[DupKey{f.month.index(), d.toInt(), in, qint64(std::llround(std::fabs(a)))}].append(
              line->product().toString());
        }
      }
      if (learned && !ledger::isTransferCategory(line->f2)) {
        const QString product = bookProductKey(line->product());
        if (!request.wanted->contains(product)) continue;
        const auto category = categoryNumber(line->f2);
        if (!category || !isPlainCategory(*category, facts.menuCount)) continue;
        const QStringView d = line->day();
        const Learned here{f.month.index(), d.size() == 2 && d[0].isDigit() && d[1].isDigit() ? d.toInt() : 0, seq,
                           *category};
        auto it = learned->find(product);
        if (it == learned->end())
          learned->insert(product, here);
        else if (here.newerThan(*it))
          *it = here;
      }
    }
    if (bad) {
      QString problem = ledger::unreadableLineProblem(f.name, file.text);
      if (problem.isEmpty()) problem = QStringLiteral("%1 に読めない行があります").arg(f.name);
      facts.unreadable.insert(monthKey(f.account, f.month.yymm()), problem);
    }
  }
}

// The lines' indexes in the order they are written: by date, within a day in the statement's own
// order (a statement whose first date is later than its last is listed newest first and is read
// from its end). Lines without a date come last, in file order.
QList<int> writeOrder(const QList<PlanLine>& lines) {
  QDate first, last;
  for (const PlanLine& l : lines) {
    if (!l.date.isValid()) continue;
    if (!first.isValid()) first = l.date;
    last = l.date;
  }
  const bool newestFirst = first.isValid() && first > last;
  QList<int> order;
  order.reserve(lines.size());
  for (int i = 0; i < lines.size(); ++i) order.append(newestFirst ? int(lines.size()) - 1 - i : i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const QDate& da = lines[a].date;
    const QDate& db = lines[b].date;
    if (da.isValid() != db.isValid()) return da.isValid();
    return da.isValid() && da < db;
  });
  return order;
}

// Why a category text cannot be made (no category could be found).
const QString kNoCategory = QStringLiteral("項目が決まりません（支出の項目が menuna.dat にありません）");

// What a plan needs of a month, worked out once per month.
struct MonthTexts {
  ledger::YearMonth month;
  QString yymm;        // the month's key among the book's files
  QString file;        // the account's month file
  QString unreadable;  // why that file cannot be written (empty when it can)
};

// The months' texts of a plan, and what it needs of each product and category, each worked out
// once.
class MonthCache {
 public:
  explicit MonthCache(const BookFacts& facts) : facts_(facts) {}
  // Why a product cannot stand in a ledger line (empty when it can), worked out once a product:
  // a statement names the same shops again and again.
  const QString& productProblem(const QString& product) {
    auto it = productProblems_.constFind(product);
    if (it == productProblems_.constEnd()) it = productProblems_.insert(product, ledger::productTextProblem(product));
    return it.value();
  }
  // A category number's text, made once a category.
  const QString& categoryText(int category) {
    auto it = categoryTexts_.constFind(category);
    if (it == categoryTexts_.constEnd()) it = categoryTexts_.insert(category, QString::number(category));
    return it.value();
  }
  // The month of a date; empty outside the book's years. The reference holds until the next call.
  const std::optional<MonthTexts>& of(const QDate& date) {
    // A statement's lines come day by day: the day asked for last is asked for again most often.
    if (last_ && date.toJulianDay() == lastDay_) return *last_;
    int year = 0, month = 0;
    date.getDate(&year, &month, nullptr);  // one conversion of the day number for both
    const int key = year * 12 + month - 1;
    auto it = cache_.constFind(key);
    if (it == cache_.constEnd()) {
      std::optional<MonthTexts> texts;
      if (const auto m = ledger::YearMonth::of(year, month)) {
        texts = MonthTexts{*m, m->yymm(), *ledger::monthFileName(facts_.account, *m), {}};
        texts->unreadable = facts_.unreadable.value(monthKey(facts_.account, texts->yymm));
      }
      it = cache_.insert(key, texts);
    }
    // A QHash's values stay where they are until the next insertion, after which this is set
    // again.
    lastDay_ = date.toJulianDay();
    last_ = &it.value();
    return *last_;
  }

 private:
  const BookFacts& facts_;
  QHash<int, std::optional<MonthTexts>> cache_;
  const std::optional<MonthTexts>* last_ = nullptr;  // the month of the day asked for last
  qint64 lastDay_ = 0;
  QHash<QString, QString> productProblems_;
  QHash<int, QString> categoryTexts_;
};

// Works out one line: its category name, ledger lines and, when it cannot be written, why.
void planOne(const BookFacts& f, const ledger::YearMonth& thisMonth, MonthCache& months, PlanLine& l) {
  l.reason.clear();
  l.ledgerLine.clear();
  l.partnerLine.clear();
  l.monthFile.clear();
  l.categoryName = f.categoryNames.value(l.category - 1);
  auto refuse = [&](const QString& why) {
    l.state = State::Refused;
    l.reason = why;
  };
  l.state = State::Add;
  if (!l.date.isValid()) return refuse(QStringLiteral("日付が読めません"));
  const std::optional<MonthTexts>& month = months.of(l.date);
  if (!month) return refuse(QStringLiteral("日付が1990年から2089年の間にありません"));
  l.monthFile = month->file;
  if (month->month > thisMonth) return refuse(QStringLiteral("今月より後の日付です（記録できるのは今月までです）"));
  if (l.product.isEmpty()) return refuse(QStringLiteral("摘要がありません"));
  if (const QString& p = months.productProblem(l.product); !p.isEmpty()) return refuse(p);
  if (const QString p = ledger::amountValueProblem(double(l.amount)); !p.isEmpty()) return refuse(p);
  if (l.category == 0) return refuse(kNoCategory);
  if (!month->unreadable.isEmpty()) return refuse(month->unreadable);

  ledger::NewEntry e;
  e.month = month->month;
  e.day = ledger::twoDigits(l.date.day());
  e.product = l.product;
  e.account = f.account.toInt();
  e.accountName = f.accountName;
  const bool in = isMoneyIn(l.direction);
  if (l.transferPartner) {
    const QString partner = *l.transferPartner;
    const QString partnerName = f.accounts.nameOf(partner);
    if (partner == f.account) return refuse(QStringLiteral("同じ口座への移動はできません"));
    if (partnerName.isEmpty()) return refuse(QStringLiteral("移動の相手の口座「%1」がありません").arg(partner));
    if (const QString p = ledger::fieldTextProblem(partnerName, QStringLiteral("移動の相手の口座名")); !p.isEmpty())
      return refuse(p);
    if (const QString p = ledger::fieldTextProblem(f.accountName, QStringLiteral("口座名")); !p.isEmpty()) return refuse(p);
    if (const auto bad = f.unreadable.constFind(monthKey(partner, month->yymm)); bad != f.unreadable.constEnd())
      return refuse(bad.value());
    e.category = ledger::transferCategoryText(in ? ledger::Transfer::In : ledger::Transfer::Out);
    e.amount = ledger::blankOrMinus(double(l.amount));
    e.partner = partner.toInt();
    e.partnerName = partnerName;
  } else {
    e.category = months.categoryText(l.category);
    // The balance moves as the statement says: money in counts up in an income category and
    // down in any other, money out the other way round.
    const bool incomeCategory = ledger::isIncomeCategory(e.category);
    e.amount = ledger::blankOrMinus(in == incomeCategory ? double(l.amount) : -double(l.amount));
  }
  const auto lines = ledger::formEntryLines(e);
  if (!lines) return refuse(QStringLiteral("移動の相手の口座がありません"));
  l.ledgerLine = lines->line;
  l.partnerLine = lines->partnerLine;
}

}  // namespace

// ---- Rules ----

namespace {

// A rule as a line of the rules file holds it: "text,category" (the text before the last comma).
std::optional<Rule> parseRule(const QString& line) {
  const qsizetype comma = line.lastIndexOf(QLatin1Char(','));
  if (comma < 0) return std::nullopt;
  const QString text = line.left(comma).trimmed();
  const QString number = line.mid(comma + 1).trimmed();
  static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
  if (text.isEmpty() || !digits.match(number).hasMatch()) return std::nullopt;
  return Rule{text, number.toInt()};
}

}  // namespace

Rules Rules::read(const ledger::Book& book) {
  Rules r;
  const std::optional<QStringList> lines = ledger::readOptionalLines(book, kRulesFile, &r.problem);
  if (!lines) {
    r.ok = false;
    return r;
  }
  for (const QString& line : *lines)
    if (const auto rule = parseRule(line)) r.rules.append(*rule);
  return r;
}

std::optional<int> Rules::categoryOf(const QString& product) const {
  std::optional<int> found;
  qsizetype length = -1;
  for (const Rule& rule : rules) {
    if (rule.text.size() >= length && product.contains(rule.text)) {
      found = rule.category;
      length = rule.text.size();
    }
  }
  return found;
}

bool rememberRules(const ledger::Book& book, const QList<Rule>& rules, QString* problem) {
  auto fail = [&](const QString& why) {
    if (problem) *problem = why;
    return false;
  };
  if (rules.isEmpty()) return true;
  // The menu and the file are read under the book's writer lock, as the file is written.
  ledger::Operation op(book, QStringLiteral("取込規則の保存"));
  const ledger::CategoryMenu menu = ledger::CategoryMenu::read(book);
  if (!menu.ok) return fail(menu.error);
  for (const Rule& rule : rules) {
    if (rule.text.trimmed().isEmpty()) return fail(QStringLiteral("覚える文字が空です"));
    if (rule.text.trimmed() != rule.text)
      return fail(QStringLiteral("覚える文字「%1」の前後に空白があります").arg(rule.text));
    if (rule.text.contains(QLatin1Char(',')) || rule.text.contains(QLatin1Char('\r')) || rule.text.contains(QLatin1Char('\n')))
      return fail(QStringLiteral("覚える文字「%1」に「,」や改行は使えません").arg(rule.text));
    if (!isPlainCategory(rule.category, menu.count()))
      return fail(QStringLiteral("「%1」の項目 %2 は覚えられる項目ではありません").arg(rule.text).arg(rule.category));
    if (const QString p = ledger::encodingProblem(rule.text, QStringLiteral("覚える文字")); !p.isEmpty()) return fail(p);
  }
  QString unread;
  std::optional<QStringList> lines = ledger::readOptionalLines(book, kRulesFile, &unread);
  if (!lines) return fail(unread);
  for (const Rule& rule : rules) {
    lines = ledger::withLineReplaced(*lines, rule.text + QLatin1Char(',') + QString::number(rule.category),
                                     [&](const QString& line) {
                                       const auto old = parseRule(line);
                                       return old && old->text == rule.text;
                                     });
  }
  const ledger::WriteResult w = ledger::writeLines(book, kRulesFile, *lines);
  if (!w) return fail(w.error);
  return true;
}

// ---- The plan ----

QString sourceText(CategorySource source) {
  switch (source) {
    case CategorySource::Rule: return QStringLiteral("規則");
    case CategorySource::Learned: return QStringLiteral("学習");
    case CategorySource::Default: return QStringLiteral("既定");
    case CategorySource::User: return QStringLiteral("変更");
  }
  return QString();
}

QString stateText(const PlanLine& line) {
  switch (line.state) {
    case State::Add: return QStringLiteral("追加");
    case State::Present: return QStringLiteral("既にあります");
    case State::Refused: return QStringLiteral("取り込めません：") + line.reason;
    case State::Unticked: return QStringLiteral("取り込まない");
  }
  return QString();
}

int Plan::count(State state) const {
  return int(std::count_if(lines.cbegin(), lines.cend(), [&](const PlanLine& l) { return l.state == state; }));
}

Plan planImport(const ledger::Book& book, const statement::Statement& st, const Options& options) {
  Plan plan;
  plan.layout = options.layout;
  if (!st.ok) {
    plan.error = st.error.isEmpty() ? QStringLiteral("明細を読めませんでした") : st.error;
    return plan;
  }
  auto facts = std::make_shared<BookFacts>();
  facts->accounts = ledger::AccountList::read(book);
  if (!facts->accounts.ok) {
    plan.error = facts->accounts.error;
    return plan;
  }
  const QString accountName = facts->accounts.nameOf(options.account);
  if (accountName.isEmpty()) {
    plan.error = QStringLiteral("口座 %1 がありません（口座名.dat）").arg(options.account);
    return plan;
  }
  const ledger::CategoryMenu menu = ledger::CategoryMenu::read(book);
  if (!menu.ok) {
    plan.error = menu.error;
    return plan;
  }
  const Rules rules = Rules::read(book);
  if (!rules.ok) {
    plan.error = rules.problem;
    return plan;
  }
  facts->account = options.account;
  facts->accountName = accountName;
  facts->menuCount = menu.count();
  facts->categoryNames = menu.names();
  if (options.defaultCategory) {
    if (!isPlainCategory(*options.defaultCategory, menu.count())) {
      plan.error = QStringLiteral("既定の項目 %1 は使えません（menuna.dat の移動以外の項目を選んでください）")
                       .arg(*options.defaultCategory);
      return plan;
    }
    facts->defaultOut = options.defaultCategory;
  } else {
    // The menu's last spending category before the transfer lines.
    const int last = std::min(menu.count(), ledger::kTransferOutCategory - 1);
    if (last >= 2) facts->defaultOut = last;
  }

  QSet<QString> wanted;
  QSet<int> monthsSeen;  // YearMonth::index() of the months in request.dupMonths
  ScanRequest request;
  request.account = options.account;
  plan.lines.reserve(st.lines.size());
  // A statement names the same shops again and again: each description becomes a product once.
  QHash<QString, std::pair<QString, bool>> products;
  for (const statement::Line& s : st.lines) {
    PlanLine l;
    l.number = s.number;
    l.text = s.text;
    l.date = s.problem.isEmpty() ? s.date : QDate();
    l.description = s.description;
    auto product = products.constFind(s.description);
    if (product == products.constEnd()) {
      bool changed = false;
      const QString made = statement::productOf(s.description, &changed);
      product = products.insert(s.description, {made, changed});
    }
    l.product = product->first;
    l.productChanged = product->second;
    l.amount = s.amount;
    l.direction = s.direction;
    l.reason = s.problem;
    if (s.problem.isEmpty()) {
      if (!l.product.isEmpty()) wanted.insert(l.product);
      // The lines of a statement fall in a few months: each month's text is made once.
      int year = 0, month = 0;
      l.date.getDate(&year, &month, nullptr);
      if (const auto m = ledger::YearMonth::of(year, month); m && !monthsSeen.contains(m->index())) {
        monthsSeen.insert(m->index());
        request.dupMonths.insert(m->yymm());
      }
    }
    plan.lines.append(std::move(l));
  }
  plan.closing = st.closing;
  request.wanted = &wanted;
  QHash<QString, Learned> learned;
  scanMonths(book, listMonthFiles(book), request, *facts, &learned);

  for (PlanLine& l : plan.lines) {
    if (const auto ruled = rules.categoryOf(l.product); ruled && isPlainCategory(*ruled, menu.count())) {
      l.category = *ruled;
      l.source = CategorySource::Rule;
    } else if (const auto it = learned.constFind(l.product); it != learned.constEnd()) {
      l.category = it->category;
      l.source = CategorySource::Learned;
    } else {
      // Money in is income; money out and a card's money back take the default spending category.
      l.category = l.direction == Direction::In ? (menu.count() >= 1 ? ledger::kIncomeCategory : 0)
                                                : facts->defaultOut.value_or(0);
      l.source = CategorySource::Default;
    }
  }
  plan.ok = true;
  plan.account = options.account;
  plan.accountName = accountName;
  plan.categoryNames = facts->categoryNames;
  plan.facts = std::move(facts);
  replan(plan);
  return plan;
}

void replan(Plan& plan) {
  if (!plan.facts) return;
  plan.plannedLines.clear();  // so that the lines below are changed in place, not copied first
  const BookFacts& f = *plan.facts;
  const ledger::YearMonth thisMonth = ledger::YearMonth::thisMonth();
  MonthCache months(f);
  // Lines the reader refused keep its reason.
  for (PlanLine& l : plan.lines) {
    if (!l.date.isValid() && !l.reason.isEmpty()) {
      const QString why = l.reason;
      l.ledgerLine.clear();
      l.partnerLine.clear();
      l.monthFile.clear();
      l.categoryName = f.categoryNames.value(l.category - 1);
      l.state = State::Refused;
      l.reason = why;
      continue;
    }
    planOne(f, thisMonth, months, l);
    if (l.state == State::Add && !l.ticked) l.state = State::Unticked;
  }
  // The duplicate match, in the order the lines are written: first the book's lines of the same
  // product, then any of the same day, amount and direction, each taken by one statement line.
  QHash<DupKey, QStringList> left = f.existing;
  const QList<int> order = writeOrder(plan.lines);
  QList<int> candidates;
  QList<DupKey> keys(plan.lines.size());
  for (const int i : order) {
    PlanLine& l = plan.lines[i];
    if (l.state != State::Add) continue;
    keys[i] = DupKey{months.of(l.date)->month.index(), l.date.day(), isMoneyIn(l.direction), l.amount};
    candidates.append(i);
  }
  for (const bool sameProduct : {true, false}) {
    for (const int i : candidates) {
      PlanLine& l = plan.lines[i];
      if (l.state != State::Add) continue;
      auto it = left.find(keys[i]);
      if (it == left.end() || it->isEmpty()) continue;
      const qsizetype at = sameProduct ? it->indexOf(l.product) : 0;
      if (at < 0) continue;
      it->removeAt(at);
      l.state = State::Present;
    }
  }
  plan.plannedLines = plan.lines;  // shares the lines' data until either is changed
  plan.plannedMonth = thisMonth.index();
}

bool setCategory(Plan& plan, int row, int category) {
  if (row < 0 || row >= plan.lines.size() || !plan.facts) return false;
  if (!isPlainCategory(category, plan.facts->menuCount)) return false;
  PlanLine& l = plan.lines[row];
  if (l.transferPartner) {
    l.transferPartner.reset();
  }
  l.category = category;
  l.source = CategorySource::User;
  replan(plan);
  return true;
}

void setTicked(Plan& plan, int row, bool ticked) {
  if (row < 0 || row >= plan.lines.size()) return;
  plan.lines[row].ticked = ticked;
  replan(plan);
}

void setTransfer(Plan& plan, int row, const std::optional<QString>& partner) {
  if (row < 0 || row >= plan.lines.size()) return;
  PlanLine& l = plan.lines[row];
  if (partner) {
    if (!l.transferPartner) {
      l.categoryBeforeTransfer = l.category;
      l.sourceBeforeTransfer = l.source;
    }
    l.transferPartner = partner;
    l.category = isMoneyIn(l.direction) ? ledger::kTransferInCategory : ledger::kTransferOutCategory;
    l.remember = false;
  } else if (l.transferPartner) {
    l.transferPartner.reset();
    l.category = l.categoryBeforeTransfer;
    l.source = l.sourceBeforeTransfer;
  }
  replan(plan);
}

bool setRemember(Plan& plan, int row, bool remember) {
  if (row < 0 || row >= plan.lines.size() || !plan.facts) return false;
  PlanLine& l = plan.lines[row];
  if (remember && (l.transferPartner || !isPlainCategory(l.category, plan.facts->menuCount) || l.product.isEmpty()))
    return false;
  l.remember = remember;
  return true;
}

// ---- Applying the plan ----

QString summaryText(int added, int skipped, int refused) {
  return QStringLiteral("追加 %1 件、スキップ %2 件、取り込めません %3 件").arg(added).arg(skipped).arg(refused);
}

ApplyResult applyPlan(const ledger::Book& book, const Plan& plan) {
  ApplyResult r;
  r.lines = plan.lines;
  if (!plan.ok || !plan.facts) {
    r.message = plan.error.isEmpty() ? QStringLiteral("取り込む明細がありません") : plan.error;
    return r;
  }
  ledger::Operation op(book, QStringLiteral("明細の取り込み %1").arg(plan.accountName));

  // The book as it is now: the months the lines go into are read again, so that what was written
  // since the plan was made counts.
  auto fresh = std::make_shared<BookFacts>(*plan.facts);
  fresh->existing.clear();
  fresh->unreadable.clear();
  ScanRequest request;
  request.account = plan.account;
  // The texts of each month the lines fall in, worked out once a month (only their names and
  // files are taken from it here).
  MonthCache months(*plan.facts);
  QSet<QString> monthsOfInterest;  // account + YYMM
  QSet<int> monthsSeen;  // YearMonth::index() of the months whose account file is already of interest
  for (const PlanLine& l : plan.lines) {
    if (!l.date.isValid()) continue;
    const std::optional<MonthTexts>& m = months.of(l.date);
    if (!m) continue;
    if (!monthsSeen.contains(m->month.index())) {
      monthsSeen.insert(m->month.index());
      request.dupMonths.insert(m->yymm);
      monthsOfInterest.insert(monthKey(plan.account, m->yymm));
    }
    if (l.transferPartner) monthsOfInterest.insert(monthKey(*l.transferPartner, m->yymm));
  }
  QList<MonthFileRef> files = listMonthFiles(book);
  files.removeIf([&](const MonthFileRef& f) { return !monthsOfInterest.contains(monthKey(f.account, f.month.yymm())); });
  scanMonths(book, files, request, *fresh, nullptr);
  Plan now = plan;
  now.facts = fresh;
  // Planning again gives what the preview shows when nothing it was planned from has changed:
  // the lines as replan left them, the month, and the months the lines go into (their lines and
  // whether they read).
  bool asPlanned = !plan.lines.isEmpty() && plan.lines.constData() == plan.plannedLines.constData() &&
                   plan.plannedMonth == ledger::YearMonth::thisMonth().index() &&
                   fresh->existing == plan.facts->existing;
  for (auto key = monthsOfInterest.cbegin(); asPlanned && key != monthsOfInterest.cend(); ++key)
    asPlanned = fresh->unreadable.value(*key) == plan.facts->unreadable.value(*key);
  if (!asPlanned) replan(now);
  r.lines = now.lines;
  // The lines are only read from here on: read through a const list, so that the copies sharing
  // them (plan, now, r) stay shared rather than each copying its 2,000 lines.
  const QList<PlanLine>& lines = now.lines;

  QList<ledger::NewLine> posted;
  QList<Rule> rules;
  for (const int i : writeOrder(lines)) {
    const PlanLine& l = lines[i];
    if (l.remember && !l.transferPartner && isPlainCategory(l.category, fresh->menuCount) && !l.product.isEmpty())
      rules.append(Rule{l.product, l.category});
    if (l.state != State::Add) continue;
    const MonthTexts& m = *months.of(l.date);
    posted.append(ledger::NewLine{plan.account, m.month, l.ledgerLine});
    if (l.transferPartner) posted.append(ledger::NewLine{*l.transferPartner, m.month, l.partnerLine});
  }

  auto fail = [&](const QString& why) {
    op.rollback();
    r.ok = false;
    r.added = 0;
    r.message = QStringLiteral("明細を取り込めませんでした。何も書き込んでいません。\n%1").arg(why);
    return r;
  };
  // postLines puts the month files (and what the roll-forward rewrites) into the journal in one
  // step before the first of them changes.
  if (!posted.isEmpty() && !ledger::postLines(book, posted, r.problems))
    return fail(op.failed() ? op.failure() : r.problems.text());
  QString ruleProblem;
  if (!rememberRules(book, rules, &ruleProblem)) return fail(ruleProblem);
  // A layouts file that does not read is left as it is (the reading said so); a failed write
  // fails the operation, which the check below takes back.
  if (plan.layout) rememberLayout(book, *plan.layout);
  // The statement's balance is kept with the lines (one undo takes both back) and held against
  // the book as the lines left it.
  if (plan.closing) {
    const ledger::StatementBalance kept{plan.account, plan.closing->date, plan.closing->balance,
                                        ledger::BalanceOrigin::Statement};
    QString balanceProblem;
    if (!ledger::recordStatementBalance(book, kept, QString(), &balanceProblem))
      return fail(op.failed() ? op.failure() : balanceProblem);
    r.balance = ledger::compareBalance(book, kept);
  }
  // Balances kept earlier of the days the lines now change (a paper statement's, an earlier
  // import's) are held against the book again: a statement read the wrong way round shows here.
  QDate earliest;
  for (const PlanLine& l : lines)
    if (l.state == State::Add && (!earliest.isValid() || l.date < earliest)) earliest = l.date;
  if (earliest.isValid()) {
    for (const ledger::StatementBalance& b : ledger::StatementBalances::read(book).balances)
      if (b.account == plan.account && b.date >= earliest && !(plan.closing && b.date == plan.closing->date))
        r.rechecked << ledger::compareBalance(book, b);
  }
  if (op.failed()) return fail(op.failure());
  op.commit();

  r.ok = true;
  for (const PlanLine& l : lines) {
    if (l.state == State::Add)
      ++r.added;
    else if (l.state == State::Refused)
      ++r.refused;
    else
      ++r.skipped;
  }
  r.message = summaryText(r.added, r.skipped, r.refused);
  if (!r.problems.empty())
    r.message += QStringLiteral("\n取り込みましたが、残高の繰越で問題がありました:\n") + r.problems.text();
  if (r.balance) r.message += QStringLiteral("\n%1：%2").arg(plan.accountName, r.balance->text());
  for (const ledger::BalanceComparison& c : r.rechecked) r.message += QStringLiteral("\n%1：%2").arg(plan.accountName, c.text());
  return r;
}

bool ApplyResult::balancesAgree() const {
  if (balance && !balance->agrees()) return false;
  for (const ledger::BalanceComparison& c : rechecked)
    if (!c.agrees()) return false;
  return true;
}

std::optional<ledger::BalanceComparison> expectedBalance(const ledger::Book& book, const Plan& plan) {
  if (!plan.ok || !plan.closing) return std::nullopt;
  const ledger::StatementBalance kept{plan.account, plan.closing->date, plan.closing->balance,
                                     ledger::BalanceOrigin::Statement};
  ledger::BalanceComparison c = ledger::compareBalance(book, kept);
  if (!c.book) return c;
  for (const PlanLine& l : plan.lines)
    if (l.state == State::Add && l.date.isValid() && l.date <= kept.date)
      *c.book += static_cast<double>(l.amountIn()) - static_cast<double>(l.amountOut());
  return c;
}

QString balanceBeforeHint(const ledger::Book& book, const Plan& plan, const ledger::BalanceComparison& closing) {
  if (!plan.ok || !plan.closing || !closing.book || closing.agrees()) return QString();
  QDate first;
  qint64 moved = 0;
  for (const PlanLine& l : plan.lines) {
    // A line the reader refused has no day to count it on (one that does not fit the running
    // balance, say): the statement's own lines then do not add up, and nothing is said.
    if (!l.date.isValid()) return QString();
    if (!first.isValid() || l.date < first) first = l.date;
    if (l.date <= plan.closing->date) moved += l.amountIn() - l.amountOut();
  }
  if (!first.isValid() || first > plan.closing->date) return QString();
  const qint64 before = plan.closing->balance - moved;
  const std::optional<double> bookBefore = ledger::balanceAtEndOf(book, plan.account, first.addDays(-1));
  if (!bookBefore) return QString();
  const qint64 bookBeforeYen = std::llround(*bookBefore);
  if (bookBeforeYen == before || closing.difference() != bookBeforeYen - before) return QString();
  return QStringLiteral("明細では %1 より前の残高が %2 円です（帳簿は %3 円）。取り込んだ行は合っていて、違うのはその前の残高です")
      .arg(first.toString(QStringLiteral("yyyy/MM/dd")), ledger::yenText(before), ledger::yenText(bookBeforeYen));
}

}  // namespace importing
